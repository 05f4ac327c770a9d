// The tree control of the toolkit: a tree view whose items show object-model
// nodes. Each item's data is the address of its CWEXDataLink, which the item
// owns; the tree finds the item of a link or of a node through its item map.
// The whole subtree below the root node is built at once; only images are
// asked for when an item is painted. Hosts derive from it and adapt it
// through the virtual hooks.
#pragma once

#include <afxcmn.h>
#include <afxdisp.h>
#include <afxtempl.h>

#include <vector>

#include "wexdatalink.h"
#include "wexdisplay.h"
#include "wexdragdrop.h"
#include "wexitemmap.h"
#include "wexmenu.h"
#include "wextemplatenotif.h"

// Private window messages of the tree.
#define WM_WEXVIEWCHANGED 0x65A9   // the visible part of the tree may have changed
#define WM_WEXTREEACTION 0x65AA    // wParam key code (0 = default action), lParam item
#define WM_WEXMENUDISPATCH 0x65AC  // wParam item, lParam 1 if the menu bar is unchanged
#define WM_WEXSETHELPID 0x65AD     // wParam help id
#define WM_WEXMENUSELECT 0x0668
// WM_WEXTREEMODIF (0x65AF) comes with the notification sink, WM_WEXINVALIDITEM (0x65B0) with the link.

// Command ids of the tree.
#define ID_WEXATTEINDRE 0x8035  // go to item (the go-to dialog)
#define ID_WEXGOTOITEM ID_WEXATTEINDRE
#define ID_WEXREFRESH 0x837B

// The host's background context menu (its sub-menu 0) and accelerator table.
#define IDR_WEXBACKGROUNDMENU 2211
#define IDR_WEXACCELERATORS 23500

// The resources of the default image lists (the host's).
#define IDB_WEXTREE_IMAGES 0x5AA0
#define IDB_WEXTREE_STATES_CLASSIC 0x5AA1
#define IDB_WEXTREE_STATES 0x5AA2

// The tree's own interface id, under which it answers automation clients with its dispatch interface.
static constexpr IID IID_IWEXTreeCtrl = {
    0x6d1f2a90, 0x4b3e, 0x4c21, {0x9a, 0x57, 0x1e, 0x0c, 0x7b, 0x33, 0xd2, 0x48}};

class CWEXItemEdit;
class CWEXCommandStates;
class CWEXTreeUpdater;
class CWEXTreeStateKeeper;

class WEXUI_API CWEXTreeCtrl : public CWEXWnd<CTreeCtrl> {
  DECLARE_DYNCREATE(CWEXTreeCtrl)

 public:
  CWEXTreeCtrl();
  ~CWEXTreeCtrl() override;

  // --- Hooks and operations, in the order of the class's virtual table. ---
  // Called when the window is created; 0 refuses the creation.
  virtual int InitalizeTree();
  // Name of the clipboard format of dragged nodes.
  virtual CString GetClipboardStringFormat() const;

  // The node of an item (null = the selected item), without a new reference; null if none.
  virtual IVroNode* GetCurentUserObject(HTREEITEM hItem = nullptr);
  // The link of an item (null = the selected item).
  virtual CWEXDataLink* GetCurentLink(HTREEITEM hItem = nullptr);
  // The item stored under a link's or a node's address; null for 0 or an unknown key.
  virtual HTREEITEM FindTreeItem(DWORD_PTR dwKey);
  // The root node to show; none by default.
  virtual CComPtr<IVroNode> GetStructApp();
  // The item data of an item (its link's address); 0 for a null item or on failure.
  virtual DWORD_PTR GetData(HTREEITEM hItem);
  virtual void OnChangeMode(int nMode);
  // Inserts one item for the node; null for a null node.
  virtual HTREEITEM NewItem(IVroNode* pNode, HTREEITEM hParent, HTREEITEM hAfter);
  virtual void CreateTreeItems(IVroNode* pNode, HTREEITEM hParent);
  // Builds the node's whole subtree, each child through this operation (so through an override);
  // a node that is not accepted gives its place to its children.
  virtual void CreateSubTreeItems(IVroNode* pNode, HTREEITEM hParent, HTREEITEM hAfter);
  virtual CWEXDataLink* CreateLink(IVroNode* pNode);
  // Deletes the item's children and builds them again from its node.
  virtual void RecalcFilsItems(HTREEITEM hItem);
  virtual void OnCreateItem(HTREEITEM hItem, CWEXDataLink* pLink);
  // 1 when the node's kind mask meets the visibility mask.
  virtual int AcceptNode(IVroNode* pNode);

  // Applies one change of the model to the items concerned; non-zero when it was applied (or
  // needed nothing), 0 when the caller should rebuild the whole tree.
  virtual int UpdateTree(int nCode, UpdateTreeStruct* pRecord);

  // Display contexts: what the user sees, by node address (see wexdisplay.h). Each returns 0 for an
  // implausible context pointer.
  // Fills the context from the tree; 0 for an empty tree.
  virtual int GetDisplayContext(CWEXDisplayTreeContext* pCtx);
  // Applies the context: its mode (rebuilding in it), expansions, selection and top item.
  virtual int SetDisplayContext(CWEXDisplayTreeContext* pCtx);
  // 1 when the context was taken in the tree's current mode.
  virtual int IsSameDisplayContext(CWEXDisplayTreeContext* pCtx);
  // A new context, filled from the tree, which the caller deletes.
  virtual int CreateDisplayContext(CWEXDisplayTreeContext** ppCtx);

  virtual CString GetObjectStringName(CWEXDataLink* pLink);
  virtual CString GetStringNameForModif(CWEXDataLink* pLink);

  virtual void BoldItem(HTREEITEM hItem, BOOL bBold);
  virtual UINT StateToBmp(CWEXDataLink* pLink, UINT nState);
  virtual UINT OverlayToBmp(CWEXDataLink* pLink, UINT nOverlay);
  virtual void IndicesToBmp(CWEXDataLink* pLink, int& nImage, int& nExpandedImage);
  virtual BOOL SetOverlayImage(int nImage, int nOverlay);
  virtual int GetFirstOverlayindex();
  // Images from the bitmaps 0x5AA0 and 0x5AA1/0x5AA2, with three overlays.
  virtual void SetDefaultImageList();
  virtual DWORD GetMaskVisibility();

  // Non-zero lets the link of a deleted item be deleted with it.
  virtual int OnPrepareDeleteLink(CWEXDataLink* pLink);
  virtual void PrepareDrawItem(TVITEMW& item);
  // The menu of the first window above the tree (the tree included) that is not a child window.
  virtual HMENU GetMenuBar() const;
  // Number of ancestors of the item.
  virtual int GetLevel(HTREEITEM hItem);

 protected:
  // --- Context menus from command items. ---
  // Keeps (non-zero) or drops a command of the link's item; the text may be changed.
  virtual int AcceptMenu(CWEXDataLink* pLink, UINT nID, CString& strText);
  // Builds the entry of a command with sub-items itself; non-zero when it did.
  virtual int AutoCreateSubMenuAt(CWEXMenu* pMenu, UINT nID, CString& strText, const CWEXDataLink* pLink,
                                  const CVroSafeInterfacePtrArray<IVroCmdItem>& subItems,
                                  CTypedPtrArray<CPtrArray, CWEXMenu*>& menus);
  // 0 shows no context menu for the node.
  virtual int CustomizeContextualMenu(CComPtr<IVroNode> spNode);
  // Sets the check mark and the enabled state of the entry at nPos.
  virtual void UpdateMenuItem(CMenu* pMenu, UINT nID, UINT nPos, int bDisabled, int bChecked);
  // The menu shown when a right click misses every item: sub-menu 0 of resource 2211.
  virtual void LoadBackwardMenu(CWEXMenu& menu);

  // --- The selected item's commands in the menu bar. ---
  // The rank given to an entry a menu-bar pop-up already holds: 65535 for the tree's own commands
  // (they stay last), 0 for every other id.
  virtual UINT GetMenuRang(UINT nID);
  // Takes the commands this tree merged out of the menu bar, then merges pNewLink's commands whose
  // GetType names a menu-bar position (0xFFFF: none), in rank order, into the pop-ups at those
  // positions (one further with a maximized document window). Nothing when the two links are the
  // same and bSkipIfSame is set, or without a menu bar; non-zero when the merge ran.
  virtual int DispatchItemSpecificMenus(CWEXDataLink* pOldLink, CWEXDataLink* pNewLink, int bSkipIfSame);
  // The menu-bar position of a command from its GetType value: the value itself by default.
  virtual UINT InterpreteMenuDispatch(UINT nType);
  // Non-zero when the hook supplied the status-bar prompt of command nID.
  virtual int ModifyPromptMenu(UINT nID, CString& strPrompt);
  // The default action of an item: the key code 13.
  virtual void OnDbClickItem(CWEXDataLink* pLink, HTREEITEM hItem);

  // The link's extra command items then its node's, visible ones only, in rank order; with bFilter,
  // only those AcceptMenu keeps.
  void GetAllMenus(CWEXDataLink* pLink, CVroSafeInterfacePtrArray<IVroCmdItem>& items, int bFilter);
  // Runs the command the node gives for a key code, when it is visible and enabled.
  void ExecuteKey(CWEXDataLink* pLink, WORD nKey);
  // m_pMenuOwner: the child frame window the tree lives in, looked up again once it has died.
  void InitMenuOwner();

 public:
  // Commands chosen in menus reach the node of the selected item, then its link, then the window.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  // Expands the items of the listed nodes, in order; entries without item are skipped.
  virtual int SetTreeExpandedState(CDWordPtrArray& arr);
  // Appends the nodes of the expanded items from hStart on, in the iterator's order; 0 for a null start.
  virtual int GetTreeExpandedState(HTREEITEM hStart, CDWordPtrArray& arr);

 public:
  // --- Selection, mouse and keyboard. ---
  // Filters every message taken from the queue for the tree before the control sees it: the
  // accelerators of the frames above the tree, Return and Escape while a label is edited, the
  // context menu from the keyboard, and key codes handed to the selected item's commands.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Select the item that shows the node or the link; nothing when there is none.
  void Select(IVroNode* pNode);
  void Select(CWEXDataLink* pLink);
  // 1 when the item is among the shown items and its row meets the client area.
  virtual int IsItemVisible(HTREEITEM hItem);
  // Makes the system cursor `lpszId` current when it exists; returns the current cursor.
  virtual HCURSOR SetTreeCursor(LPCWSTR lpszId);

 protected:
  // Posts the key code 13 for the item (null = the selected one); 0. Hosts call it; the tree does not.
  virtual int OnReturnKey(HTREEITEM hItem);
  virtual void OnClickItem(CWEXDataLink* pLink, HTREEITEM hItem, UINT nHitFlags);
  virtual void OnChangeSelection(HTREEITEM hOldItem, HTREEITEM hNewItem);

  // FALSE: the parent hears of the new selection too, after the tree.
  afx_msg BOOL OnSelchanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
  // A double click on an item's icon or label selects it and runs its key code 13.
  afx_msg void OnDblclk(NMHDR* pNMHDR, LRESULT* pResult);
  // The menu help id is forgotten when the focus leaves the tree's parent window.
  afx_msg void OnKillfocus(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);

 private:
  // The key code of a key or character message: wParam, or its low byte with the modifier bits.
  static WORD KeyCodeOf(WPARAM wParam);
  // 1 when the focus is the tree's parent window or inside it.
  bool IsFocusInParent() const;
  // Scrolls m_hCurrentItem into view and opens its context menu at it (the background menu
  // without one).
  void OpenContextMenuFromKeyboard();

 public:
  // --- In-place renaming (wexitemedit.cpp), help and tooltips (wexhelp.cpp). ---
  // Non-zero allows the label of the link's item to be edited; 0 (the default) refuses with a beep.
  virtual int OnEnterModifText(CWEXDataLink* pLink);
  // Non-zero lets the typed text, which the hook may change, become the node's name; default 1.
  virtual int OnQuitModifText(CWEXDataLink* pLink, CString& strText);
  // The most characters that may be typed into a label; default 255.
  virtual int GetMaxTxtLength();
  // Opens the application's help for a help id (0: the menu command last pointed at, else the tree
  // window's context help id) while the focus is in the tree's parent; OnQueryHelp's answer.
  virtual int Help(UINT nId, BOOL bFromMenu);
  // The help id of the menu command last pointed at.
  virtual UINT GetMenuIdHelp();
  // Decides, and may change, the help id; non-zero opens help for it. Default: non-zero for an id.
  virtual int OnQueryHelp(CWEXDataLink* pLink, UINT& nId, BOOL bFromMenu);

 protected:
  afx_msg void OnBeginlabeledit(NMHDR* pNMHDR, LRESULT* pResult);
  // Hands the typed name to the node; the label then shows the node's name, whatever it is.
  afx_msg void OnEndlabeledit(NMHDR* pNMHDR, LRESULT* pResult);
  // Puts the tooltip on top and leaves its text to the control.
  afx_msg BOOL OnToolTips(UINT nId, NMHDR* pNMHDR, LRESULT* pResult);
  // The framework's help command routed to the tree: help for the menu command last pointed at.
  BOOL OnHelpCommand(bool bQuery);
  // Ends the editor's hold on the edit window and deletes it (later, if it is handling a message).
  void ReleaseItemEdit();

 protected:
  // --- The go-to command (wexgotodlg.cpp). ---
  // Runs the go-to dialog; OK selects the chosen item, Cancel puts back the selection and the first
  // visible item the tree had before the dialog.
  afx_msg void OnItemAtteindre();
  // Enabled while the tree has items.
  afx_msg void OnUpdateItemAtteindre(CCmdUI* pCmdUI);

 public:
  // --- Drag and drop (wexdragpolicy.cpp; the drop target in wexdroptarget.cpp). ---
  // With the defaults nothing is dragged and nothing dropped: a host overrides IsValidObjectForDrag,
  // IsValidObjectForDrop and ConfirmDrop. The tree never moves items itself; the object model
  // carries a drop out and the tree follows its change notifications.
  // Non-zero lets the node be dragged; default 0.
  virtual BOOL IsValidObjectForDrag(const CComPtr<IVroNode>& node);
  // Non-zero lets spDrag be dropped on spDrop; default 0.
  virtual BOOL IsValidObjectForDrop(const CComPtr<IVroNode>& spDrag, const CComPtr<IVroNode>& spDrop);
  // The status-bar prompt of a drag over spDrop, with the insert mark and the expanding it implies.
  virtual void DragPromptText(const CComPtr<IVroNode>& spDrag, const CComPtr<IVroNode>& spDrop, BOOL bShow,
                              BOOL bAfter);
  // Registers the tree's drop target on its window.
  virtual BOOL InitDropTarget();
  // Checks a drop at point (client coordinates) and hands it to DropOn; beeps for a drop that would
  // change nothing or that the rules refuse.
  virtual BOOL DoDrop(CPoint point, const CComPtr<IVroNode>& spDrag, const CComPtr<IVroNode>& spDrop);
  // Hands the drop to the first container found from spDrop (or the node it redirects to) upwards;
  // returns FALSE.
  virtual BOOL DropOn(const CComPtr<IVroNode>& spDrag, const CComPtr<IVroNode>& spDrop, UINT nSrcMode,
                      UINT nDstMode, BOOL bAfter);
  virtual void DestroyDragData(CWEXDragData* pData);
  // A payload naming the link's node; null for a null link.
  virtual CWEXDragData* CreateDragData(CWEXDataLink* pLink);
  // TRUE only for drags that started in this tree.
  virtual BOOL AcceptDragFrom(CWnd* pSrcWnd);
  // dwEffect for an accepted source, else DROPEFFECT_NONE.
  virtual DROPEFFECT GetDropEffect(CWnd* pSrcWnd, DWORD dwEffect);
  // 1: the tree shows insertion marks while a node is dragged over it.
  virtual BOOL IsInsertMarkBehaviorAvailable();
  // The node now being dragged over this tree; empty when none.
  CComPtr<IVroNode> GetDragObject() const;

  // The drop source of the drag in progress in this process, null otherwise.
  static CWEXDropSource* m_lpDropSource;

 protected:
  // Non-zero carries out a drop that the rules allow; default 0.
  virtual BOOL ConfirmDrop(const CComPtr<IVroNode>& spDrag, const CComPtr<IVroNode>& spDrop);
  // A drag that starts on an item's icon, label or state icon selects the item and, when the node
  // may be dragged, runs the drag until it is over.
  afx_msg void OnBegindrag(NMHDR* pNMHDR, LRESULT* pResult);
  // Clears the drop highlight and, when insert marks are on, the insert mark.
  void ClearDropFeedback();

  CWEXDropTarget m_dropTarget;  // registered on the window once it is created

 public:
  // --- Other operations. ---
  void SetMode(int nMode);
  int GetMode() const { return m_nMode; }
  // Deletes every item and builds the tree again from GetStructApp(); with bKeepState what the user
  // saw (mode, expanded items, selection, top item) is restored through a display context.
  void UpdateAllTree(bool bKeepState);
  BOOL CreateBitmapList(UINT nBitmapId, UINT cx, COLORREF crMask);
  BOOL CreateStateList(UINT nBitmapId, UINT cx, COLORREF crMask);
  // A dotted line from an open item's icon down to the bottom of its row.
  void DrawVerticalConnection(TVITEMW& item);
  UINT GetTreeClipboardFormat() const { return m_cfTreeFormat; }
  INT_PTR GetItemMapCount() const { return m_mapItems.GetCount(); }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnGetdispinfo(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
  // A change notification: 0 when the tree was rebuilt, 1 when it was rebuilt after an exception,
  // -1 otherwise.
  afx_msg LRESULT OnModifieTree(WPARAM wParam, LPARAM lParam);
  // Links whose nodes became invalid: every such message already queued is taken, then one rebuild.
  afx_msg LRESULT OnInvalidItem(WPARAM wParam, LPARAM lParam);
  afx_msg void OnRefresh();
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnRclick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnInitMenu(CMenu* pMenu);
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
  // A menu selection the host forwards (id and flags as WM_MENUSELECT packs them); always -1.
  afx_msg LRESULT OnNotifyMenuSelect(WPARAM wParam, LPARAM lParam);
  // A key code (0 = the default action) for an item (null = the selected one).
  afx_msg LRESULT OnNotifyAction(WPARAM wParam, LPARAM lParam);
  // Stores the low 16 bits of wParam as the help id; returns the former one.
  afx_msg LRESULT OnSetIdHelp(WPARAM wParam, LPARAM lParam);
  // Merges the commands of the item wParam (null: none) into the menu bar while the tree's child frame
  // is the active one; lParam 0 forces the merge even for the item already merged. Always 0.
  afx_msg LRESULT OnNotifyMenuDispatch(WPARAM wParam, LPARAM lParam);
  void OnFinalRelease() override;

  void MapItem(DWORD_PTR dwKey, HTREEITEM hItem);

  CWEXItemEdit* m_pEdit;     // editor of the label being edited
  WPARAM m_nAccelKey = 0;    // a key whose press a frame's accelerator ran: its release runs nothing
  HTREEITEM m_hCurrentItem;  // item last selected, clicked or painted as selected
  UINT m_nBitmapSize;        // width of the images of the normal list
  CImageList m_imageList;    // normal images and their overlays
  CImageList m_stateList;    // state images
  HTREEITEM m_hMenuItem;     // item whose commands are merged into the menu bar
  WORD m_nIdHelp;            // help id of the last selected menu command
  HMENU m_hMenuBar;          // menu bar seen when the selected item was last painted
  CWEXItemMap m_mapItems;    // link and node addresses to items
  CFrameWnd* m_pMenuOwner;   // child frame the tree lives in
  int m_nMode;               // display mode
  BYTE m_bDropping;          // set while a drop or a command of the tree runs
  UINT m_cfTreeFormat;       // clipboard format of dragged nodes

  // Counts the messages that reach the control, so that an item's building knows when nothing
  // could have touched it.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The subtree below the deepest nesting of CreateSubTreeItems, built without recursion.
  void BuildDeepSubTree(IVroNode* pNode, HTREEITEM hParent, HTREEITEM hAfter);
  // The item that follows hPlace (TVI_FIRST: the first child of hParent).
  HTREEITEM FollowerOf(HTREEITEM hParent, HTREEITEM hPlace);
  static bool IsItem(HTREEITEM h);

  // Orders one command item into the list by rank, after the items of its own rank.
  void InsertMenuItemW(CComPtr<IVroCmdItem> spItem, CVroSafeInterfacePtrArray<IVroCmdItem>& items);
  // Builds one pop-up level (and its sub-menus) from the items; every menu made goes to menus.
  int CreateDynPopup(CWEXDataLink* pLink, const CVroSafeInterfacePtrArray<IVroCmdItem>& items,
                     CTypedPtrArray<CPtrArray, CWEXMenu*>& menus);
  // The states of command nID from the node, the link and the command state store; non-zero when
  // the command is visible in this tree.
  int GetIdState(WORD nID, const CComPtr<IVroNode>& spNode, CWEXDataLink* pLink, int& bDisabled,
                 int& bChecked);
  // The same with a command state store the caller obtained once for a series of commands.
  int GetIdState(WORD nID, const CComPtr<IVroNode>& spNode, CWEXDataLink* pLink, int& bDisabled,
                 int& bChecked, CWEXCommandStates& store);
  // UpdateMenu for one level and its sub-menus, with one store for all of them.
  int UpdateMenuWith(CMenu* pMenu, CWEXCommandStates& store);
  // Sets the states of a menu and its sub-menus before it is shown; 0 when some entry was left to
  // the command routing and nobody answered for it.
  int UpdateMenu(CMenu* pMenu);
  // Asks the command routing for the state of one entry.
  BOOL RouteMenuUpdate(CMenu* pMenu, UINT nID, UINT nPos, UINT nCount, CMenu* pSubMenu);
  // The prompt of a highlighted command; bFromItem tells it came from a command item.
  void ComposePrompt(UINT nID, CString& strPrompt, bool& bFromItem, int& bHookAnswered);
  // Shows a prompt in the top-level frame's message bar, kept when the menu closes.
  void ShowMenuPrompt(const CString& strPrompt);
  // The frame that owns menus shown from the tree, or the first window above it that is no child.
  CWnd* MenuOwnerWindow();
  // 1 when a maximized document window's menu sits at the front of the menu bar, else 0.
  UINT MenuBarOffset();
  // Takes every entry the merge put into menu-bar pop-ups out again (those still there).
  void TakeOutMergedCommands();

  // The default name hook's reading: the name of the link's node up to its first null character.
  // With pName, the name is copied there; with pNodeText, the node's string itself is handed over
  // there (empty when the node gives none). The result is the name's length.
  int ReadObjectName(CWEXDataLink* pLink, CString* pName, CComBSTR* pNodeText = nullptr);
  // The same for a node the caller holds.
  int ReadNodeName(IVroNode* pNode, CString* pName, CComBSTR* pNodeText);
  // The same name compared with pszShown, for a node the caller holds: 1 when they are equal.
  int ShownNameOf(IVroNode* pNode, LPCWSTR pszShown);
  // Whether GetObjectStringName is this class's own, so that its result may be compared without a copy.
  bool HasDefaultNameHook();
  // Whether GetStringNameForModif and GetObjectStringName are both this class's own.
  bool HasDefaultModifNameHook();
  // Whether GetTreeExpandedState and SetTreeExpandedState are both this class's own: an insertion
  // or a recalculation may then keep the open items without listing them.
  bool HasDefaultExpandedStateHooks();
  // Whether the hooks a deletion of items calls (and FindTreeItem, which they may ask) are this
  // class's own: a rebuild may then empty the item map before the items go.
  bool HasDefaultDeletionHooks();

  // What the merge put into the menu bar, so that exactly that is taken out again: never an entry
  // of the host's own that has the same id or name.
  struct CMergedEntry {
    HMENU hPopup;    // the menu-bar pop-up it went into
    UINT nID;        // its command id (0 for a sub-menu)
    HMENU hSubMenu;  // the sub-menu it opens, or null
  };
  std::vector<CMergedEntry> m_aMergedEntries;
  HWND m_hMenuOwnerWnd = nullptr;  // window of m_pMenuOwner: tells whether that frame still lives

  int m_nBuildDepth = 0;  // CreateSubTreeItems calls in progress, one inside the other

  // Hooks re-enter the tree. A change notification that arrives while an update runs waits until
  // the outermost update has ended, so that no step finds its items taken away under it.
  struct CQueuedChange {
    int nCode;
    bool bRecord;              // the change came with a record
    CComPtr<IVroNode> spNode;  // the record's node and parent, held while the change waits
    CComPtr<IVroNode> spParent;
  };
  void QueueChange(int nCode, const UpdateTreeStruct* pRecord);
  // Applies what waited, in rounds, once the outermost update has ended.
  void ApplyQueuedChanges();
  // Selects the node's item; a node without item is selected by the rebuild that waits, if any.
  void KeepSelectionOn(IVroNode* pNode);
  int m_nUpdateDepth = 0;                       // updates in progress, one inside the other
  bool m_bApplyingQueued = false;               // ApplyQueuedChanges is running
  bool m_bRebuildQueued = false;                // a change of structure waits: the tree is rebuilt
  std::vector<CQueuedChange> m_aQueuedChanges;  // other changes that wait, in their order
  // The node an update kept selected while its item was gone for a rebuild that waits: the
  // rebuild selects it again, as it would be had the waiting change been applied at once.
  CComPtr<IVroNode> m_spKeptSelection;
  unsigned m_nDeletedItems = 0;  // items deleted so far: a step sees a hook delete some
  unsigned m_nChangesSeen = 0;   // change notifications received so far
  unsigned m_nMessagesSeen = 0;  // messages that reached the control so far
  // The control's style as last read: read again only once the window was told of a change of
  // style or was made anew since.
  DWORD m_dwStyleRead = 0;
  HWND m_hStyleRead = nullptr;       // the window it was read from
  unsigned m_nStyleChanges = 0;      // changes of style and creations the window was told of
  unsigned m_nStyleChangesRead = 0;  // their number when the style was read
  DWORD ControlStyle();
  std::vector<CWEXDataLink*> m_aDeletingLinks;  // links whose deletion is under way
  friend class CWEXUpdateScope;

  friend class CWEXTreeUpdater;
  friend class CWEXTreeStateKeeper;
  friend class CWEXGotoDlg;  // reads the names of the items it lists
  // Times the assembly of context menus apart from the menu loop (bench/menu_bench.cpp).
  friend class CWEXMenuAssemblyTiming;
  DECLARE_MESSAGE_MAP()
  DECLARE_DISPATCH_MAP()
  DECLARE_INTERFACE_MAP()
};
