// Command items of the in-memory model, and the names of the operations
// that fault injection addresses.
#include <vromodel.h>

#include <iterator>

namespace {

const char* const kOpNames[] = {
    "GetName",       "SetName",         "GetState",       "GetOverlay",   "GetKindMask",   "GetImages",
    "GetCmdItemAt",  "FindCmdItem",     "GetMenuId",      "GetCmdState",  "ExecuteCmd",    "GetParent",
    "GetDropParent", "CheckRelation",   "GetFirstChild",  "GetNextChild", "TranslateKey",  "GetId",
    "GetTextId",     "GetPromptId",     "GetType",        "GetRank",      "GetFlags",      "GetHelpId",
    "GetText",       "GetPrompt",       "FindSubItem",    "GetSubItemAt", "GetDropTarget", "GetDropKind",
    "DropNode",      "QueryDropEffect", "QueryInterface",
};
static_assert(std::size(kOpNames) == static_cast<size_t>(VroOp::QueryInterface) + 1,
              "one name per operation");

// A string as the model hands it out: null when empty.
BSTR alloc_or_null(const std::wstring& text) {
  return text.empty() ? nullptr : SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

}  // namespace

const char* vro_op_name(VroOp op) {
  size_t index = static_cast<size_t>(op);
  return index < std::size(kOpNames) ? kOpNames[index] : "";
}

bool vro_op_from_name(const std::string& name, VroOp* op) {
  for (size_t i = 0; i < std::size(kOpNames); ++i) {
    if (name == kOpNames[i]) {
      if (op) *op = static_cast<VroOp>(i);
      return true;
    }
  }
  return false;
}

CVroModelCmdItem::CVroModelCmdItem(CVroModelNode* owner, const VroCmdItemDesc& desc)
    : owner_(owner), desc_(desc) {
  desc_.sub_items.clear();
  for (const VroCmdItemDesc& sub : desc.sub_items) add_sub_item(sub);
}

CVroModelCmdItem* CVroModelCmdItem::add_sub_item(const VroCmdItemDesc& desc) {
  auto* item = new CVroModelCmdItem(owner_, desc);  // its first reference is this item's
  sub_items_.push_back(item);
  if (owner_) owner_->forget_cmd_index();
  return item;
}

VroCmdItemDesc& CVroModelCmdItem::desc() {
  if (owner_) owner_->forget_cmd_index();
  return desc_;
}

CVroModelCmdItem* CVroModelCmdItem::sub_item_at(size_t index) const {
  return index < sub_items_.size() ? sub_items_[index] : nullptr;
}

void CVroModelCmdItem::on_retire() {
  std::vector<CVroModelCmdItem*> subs;
  subs.swap(sub_items_);
  for (CVroModelCmdItem* sub : subs) sub->Release();
  owner_ = nullptr;
}

void CVroModelCmdItem::detach() {
  owner_ = nullptr;
  for (CVroModelCmdItem* sub : sub_items_) sub->detach();
}

bool CVroModelCmdItem::take_fault(VroOp op, HRESULT* hr) {
  CVroModel* model = owner_ ? owner_->model() : nullptr;
  return model && model->take_fault(static_cast<const void*>(this), op, hr);
}

CVroModelCmdItem* CVroModelCmdItem::find(WORD id) const {
  for (CVroModelCmdItem* sub : sub_items_) {
    if (sub->desc_.id == id) return sub;
    if (CVroModelCmdItem* found = sub->find(id)) return found;
  }
  return nullptr;
}

HRESULT CVroModelCmdItem::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  HRESULT hr;
  if (take_fault(VroOp::QueryInterface, &hr)) return hr;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IVroCmdItem)) {
    *ppv = static_cast<IVroCmdItem*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

// The plain getters share one shape: check the pointer, take a pending fault
// (leaving the out-value 0), else answer the value.
#define VRO_CMD_GETTER(Method, Type, value)        \
  HRESULT CVroModelCmdItem::Method(Type* pOut) {   \
    if (!pOut) return E_POINTER;                   \
    *pOut = 0;                                     \
    HRESULT hr;                                    \
    if (take_fault(VroOp::Method, &hr)) return hr; \
    *pOut = (value);                               \
    return S_OK;                                   \
  }
VRO_CMD_GETTER(GetId, WORD, desc_.id)
VRO_CMD_GETTER(GetTextId, WORD, desc_.text_id)
VRO_CMD_GETTER(GetPromptId, WORD, desc_.prompt_id)
VRO_CMD_GETTER(GetType, WORD, desc_.type)
VRO_CMD_GETTER(GetRank, WORD, desc_.rank)
VRO_CMD_GETTER(GetFlags, DWORD, desc_.flags)
VRO_CMD_GETTER(GetHelpId, WORD, desc_.help_id)
VRO_CMD_GETTER(GetText, BSTR, alloc_or_null(desc_.text))
VRO_CMD_GETTER(GetPrompt, BSTR, alloc_or_null(desc_.prompt))
#undef VRO_CMD_GETTER

HRESULT CVroModelCmdItem::FindSubItem(WORD id, IVroCmdItem** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  HRESULT hr;
  if (take_fault(VroOp::FindSubItem, &hr)) return hr;
  CVroModelCmdItem* found = find(id);
  if (!found) return VRO_E_NOTFOUND;
  found->AddRef();
  *ppItem = found;
  return S_OK;
}

HRESULT CVroModelCmdItem::GetSubItemAt(WORD index, IVroCmdItem** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  HRESULT hr;
  if (take_fault(VroOp::GetSubItemAt, &hr)) return hr;
  if (index >= sub_items_.size()) return S_OK;  // null ends the enumeration
  sub_items_[index]->AddRef();
  *ppItem = sub_items_[index];
  return S_OK;
}
