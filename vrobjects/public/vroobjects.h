// The object model's interfaces: nodes, their command items, the change
// notifications the notification server sends, and the optional drop
// interfaces a node may offer. Every operation returns an HRESULT; a negative
// status is a failure. Out-interfaces come with a reference the caller
// releases, out-strings (BSTR) are the caller's to free.
#pragma once

#include <oleauto.h>
#include <unknwn.h>

// Interface ids, fixed for the component.
WEX_DEFINE_IID(IVroCmdItem, "5b7c1e20-3a41-4c7e-9d21-0f6a2b8e7c01");
WEX_DEFINE_IID(IVroNode, "5b7c1e20-3a41-4c7e-9d21-0f6a2b8e7c02");
WEX_DEFINE_IID(_IVroNotifyEvents, "5b7c1e20-3a41-4c7e-9d21-0f6a2b8e7c03");
WEX_DEFINE_IID(IVroDropRedirect, "5b7c1e20-3a41-4c7e-9d21-0f6a2b8e7c04");
WEX_DEFINE_IID(IVroDropContainer, "5b7c1e20-3a41-4c7e-9d21-0f6a2b8e7c05");
WEX_DEFINE_IID(IVroDropRestricted, "5b7c1e20-3a41-4c7e-9d21-0f6a2b8e7c06");
WEX_DEFINE_IID(IVroDropCandidate, "5b7c1e20-3a41-4c7e-9d21-0f6a2b8e7c07");

// Change codes: the first argument of _IVroNotifyEvents::OnNotifyModif.
enum VroChangeCode : WORD {
  UT_DELETE = 1,       // pNode (and pParent, the parent it left)
  UT_INSERT = 2,       // pNode, pParent, pNext (null = appended)
  UT_CHANGE = 3,       // pNode: name, state or overlay changed
  UT_MOVE = 4,         // pNode, pParent (new), pNext, pOldParent
  UT_RECALC = 5,       // pNode, pParent: the parent's children must be recalculated
  UT_SHOW = 6,         // pNode: make it shown
  UT_IMAGE = 7,        // pNode: its images changed
  UT_REFRESH = 8,      // pNode, pParent, or no record: compare everything shown
  UT_VISIBILITY = 9,   // all four: the node's kind mask changed
  UT_HIERARCHY = 10,   // pNode: its place in the drop hierarchy changed
  UT_CHANGE_ALT = 11,  // pNode: same meaning as UT_CHANGE
  UT_SELECT = 12,      // pNode: make it the selection
};

// The record that comes with a change. The sender owns it and the references
// in it for the duration of the call; receivers never keep it.
struct UpdateTreeStruct {
  IVroNode* pNode;       // the node the change is about
  IVroNode* pParent;     // its parent (the new one for an insertion or a move)
  IVroNode* pNext;       // the sibling it now stands before; null = at the end
  IVroNode* pOldParent;  // for a move: the parent it left
};
static_assert(sizeof(UpdateTreeStruct) == 4 * sizeof(void*), "a change record is four pointers");

// Statuses of the object model beyond the platform's generic ones.
#define VRO_E_NOTFOUND MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0601)   // no such command or sub-item
#define VRO_E_NOKEY MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0602)      // no command for the key
#define VRO_E_UNRELATED MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0603)  // CheckRelation refused
#define VRO_E_NOTCHILD MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0604)   // GetNextChild of a stranger
#define VRO_E_DETACHED MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0605)   // node no longer in a model
#define VRO_E_REFUSED MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0606)    // a drop the container refuses

// A command a node offers: a menu entry, possibly with sub-entries.
// Strings that are empty come back as null BSTRs: the string ids give them.
struct IVroCmdItem : public IUnknown {
  STDMETHOD(GetId)(WORD* pId) = 0;              // 16-bit command id
  STDMETHOD(GetTextId)(WORD* pTextId) = 0;      // string id of the menu text
  STDMETHOD(GetPromptId)(WORD* pPromptId) = 0;  // string id of the status-bar prompt
  STDMETHOD(GetType)(WORD* pType) = 0;          // menu-bar position, 0xFFFF = none
  STDMETHOD(GetRank)(WORD* pRank) = 0;          // order in a menu; a change of rank opens a group
  STDMETHOD(GetFlags)(DWORD* pFlags) = 0;       // kind mask
  STDMETHOD(GetHelpId)(WORD* pHelpId) = 0;
  STDMETHOD(GetText)(BSTR* pText) = 0;
  STDMETHOD(GetPrompt)(BSTR* pPrompt) = 0;
  // Searches the sub-items, depth first; VRO_E_NOTFOUND and null when none has the id.
  STDMETHOD(FindSubItem)(WORD id, IVroCmdItem** ppItem) = 0;
  // S_OK and null past the last sub-item.
  STDMETHOD(GetSubItemAt)(WORD index, IVroCmdItem** ppItem) = 0;

 protected:
  ~IVroCmdItem() = default;
};

// A node of the object model. Hierarchy getters answer S_OK with null when
// there is nothing (no parent, no first child, no next child): the end of a
// list is not a status worth reporting.
struct IVroNode : public IUnknown {
  STDMETHOD(GetName)(BSTR* pName) = 0;  // always an allocated string, possibly empty
  STDMETHOD(SetName)(BSTR name) = 0;    // null = empty name
  STDMETHOD(GetState)(WORD* pState) = 0;
  STDMETHOD(GetOverlay)(WORD* pOverlay) = 0;
  STDMETHOD(GetKindMask)(DWORD* pMask) = 0;
  STDMETHOD(GetImages)(WORD* pClosed, WORD* pOpen) = 0;
  // S_OK and null past the last command item.
  STDMETHOD(GetCmdItemAt)(WORD index, IVroCmdItem** ppItem) = 0;
  // Searches the command items and their sub-items; VRO_E_NOTFOUND and null when none has the id.
  STDMETHOD(FindCmdItem)(WORD id, IVroCmdItem** ppItem) = 0;
  STDMETHOD(GetMenuId)(WORD* pId) = 0;  // default command of the context menu, 0 = none
  STDMETHOD(GetCmdState)(WORD id, int* pDisabled, int* pChecked) = 0;
  STDMETHOD(ExecuteCmd)(WORD id) = 0;
  STDMETHOD(GetParent)(IVroNode** ppParent) = 0;
  STDMETHOD(GetDropParent)(IVroNode** ppParent) = 0;  // parent in the drop hierarchy
  // S_OK when this node and pOther are related, a failure status otherwise.
  STDMETHOD(CheckRelation)(IVroNode* pOther) = 0;
  STDMETHOD(GetFirstChild)(IVroNode** ppChild) = 0;
  // The child after pCurrent; VRO_E_NOTCHILD when pCurrent is not a child of this node.
  STDMETHOD(GetNextChild)(IVroNode* pCurrent, IVroNode** ppNext) = 0;
  // Key code (low byte key, 0x4000 Ctrl, 0x2000 Shift, 0x8000 Alt; 0 = default action)
  // to command id; VRO_E_NOKEY when the node has no command for the key.
  STDMETHOD(TranslateKey)(WORD key, WORD* pId) = 0;

 protected:
  ~IVroNode() = default;
};

// The event interface of the notification server's connection point.
struct _IVroNotifyEvents : public IUnknown {
  STDMETHOD(OnNotifyModif)(WORD code, UpdateTreeStruct* pInfo) = 0;

 protected:
  ~_IVroNotifyEvents() = default;
};

// Offered by a node that sends drops elsewhere: the node that really
// receives a drop of pDrag, and how (kind 1 = into that node, other = beside it).
struct IVroDropRedirect : public IUnknown {
  STDMETHOD(GetDropTarget)(IVroNode* pDrag, BYTE bShift, IUnknown** ppTarget) = 0;
  STDMETHOD(GetDropKind)(IVroNode* pDrag, BYTE bShift, DWORD* pKind) = 0;

 protected:
  ~IVroDropRedirect() = default;
};

// Offered by a node that carries out drops. pDrop is the node under the
// cursor (this container or a node below it); bAfter places the dragged node
// after pDrop instead of before it.
struct IVroDropContainer : public IUnknown {
  STDMETHOD(DropNode)(IVroNode* pDrag, IVroNode* pDrop, WORD bAfter) = 0;
  // The effect a drop of pDrag would have: DROPEFFECT_NONE (0) when refused,
  // DROPEFFECT_COPY (1) or DROPEFFECT_MOVE (2). S_FALSE when refused.
  STDMETHOD(QueryDropEffect)(IVroNode* pDrag, DWORD* pEffect) = 0;

 protected:
  ~IVroDropContainer() = default;
};

// Marker: this container accepts only nodes that offer IVroDropCandidate.
struct IVroDropRestricted : public IUnknown {
 protected:
  ~IVroDropRestricted() = default;
};
// Marker: this node may be dropped into restricted containers.
struct IVroDropCandidate : public IUnknown {
 protected:
  ~IVroDropCandidate() = default;
};

// The notification server's class.
DEFINE_GUID(CLSID_VroNotify, 0x5b7c1e20, 0x3a41, 0x4c7e, 0x9d, 0x21, 0x0f, 0x6a, 0x2b, 0x8e, 0x7c, 0x10);
