// Item helpers the tree-view tests share: insertion, a label's text, the labels of a branch and a
// point of the tree's client area on the screen, each through the control's own messages.
#pragma once

#include <string>

#include "commctrl.h"
#include "windows.h"

namespace tree_items {

inline HTREEITEM insert(HWND tree, HTREEITEM parent, const wchar_t* text, HTREEITEM after, LPARAM param) {
  TVINSERTSTRUCTW is{};
  is.hParent = parent;
  is.hInsertAfter = after;
  is.item.mask = TVIF_TEXT | TVIF_PARAM;
  is.item.pszText = const_cast<LPWSTR>(text);
  is.item.lParam = param;
  return TreeView_InsertItem(tree, &is);
}

inline std::wstring text(HWND tree, HTREEITEM item) {
  wchar_t buf[300] = {0};
  TVITEMW it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf;
  it.cchTextMax = 300;
  if (!TreeView_GetItem(tree, &it)) return L"<invalid>";
  return buf;
}

// The labels of a branch's children (of the top level for a null parent), each followed by a space.
inline std::wstring children_of(HWND tree, HTREEITEM parent) {
  std::wstring s;
  HTREEITEM c = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree);
  for (; c; c = TreeView_GetNextSibling(tree, c)) s += text(tree, c) + L" ";
  return s;
}

inline POINT screen(HWND tree, int x, int y) {
  POINT p{x, y};
  ClientToScreen(tree, &p);
  return p;
}

}  // namespace tree_items
