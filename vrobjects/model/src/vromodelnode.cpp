// Nodes of the in-memory model: IVroNode and the drop interfaces.
#include <cwchar>
#include <typeinfo>
#include <vromodel.h>

namespace {

IVroNode* as_node(CVroModelNode* node) {
  return node;
}

// Hands out a node with a new reference. None is not a failure: the out-value
// stays null and the status is plain success, so callers that pass every status
// to a status check have nothing to report at the end of a list.
HRESULT give_node(CVroModelNode* node, IVroNode** ppOut) {
  if (!node) return S_OK;
  node->AddRef();
  *ppOut = as_node(node);
  return S_OK;
}

// The model's own node behind an interface, or null for anybody else's object. The class is final,
// so comparing the dynamic type is enough, and much cheaper than a cross-cast through the class
// hierarchy: every step of an enumeration asks this.
CVroModelNode* model_node(IUnknown* object) {
  if (!object || typeid(*object) != typeid(CVroModelNode)) return nullptr;
  return static_cast<CVroModelNode*>(dynamic_cast<void*>(object));
}

}  // namespace

CVroModelNode::CVroModelNode(CVroModel* model, const VroNodeDesc& desc)
    : model_(model), look_{desc.state, desc.overlay,    desc.kind_mask,
                           desc.image, desc.open_image, desc.menu_id} {
  name_.assign(desc.name);
}

VroNodeDesc CVroModelNode::desc() const {
  return VroNodeDesc{std::wstring(name_.view()), look_.state,  look_.overlay, look_.kind_mask, look_.image,
                     look_.open_image,           look_.menu_id};
}

void CVroModelNode::Name::assign(std::wstring_view text) {
  wchar_t* heap = nullptr;
  if (text.size() > kInline) {
    heap = new wchar_t[text.size()];  // before anything changes: a failure leaves the old name
    std::wmemcpy(heap, text.data(), text.size());
  }
  release();
  size_ = static_cast<UINT>(text.size());
  if (heap != nullptr)
    set_heap(heap);
  else
    std::wmemcpy(inline_, text.data(), text.size());
}

void CVroModelNode::Name::release() {
  if (size_ > kInline) delete[] heap();
  size_ = 0;
}

void CVroModelNode::on_retire() {
  std::vector<CVroModelNode*> children;
  children.swap(children_);
  for (CVroModelNode* child : children) {
    child->parent_ = nullptr;
    child->Release();
  }
  remove_cmd_items();
  if (extras_) {
    // Handlers and rules may hold references of their own.
    extras_->handlers_.clear();
    extras_->default_handler_ = nullptr;
    extras_->container_rule_ = nullptr;
    extras_->redirect_target_ = extras_->redirect_shift_target_ = nullptr;
  }
  drop_parent_ = nullptr;
  model_ = nullptr;
}

// An interface of the node's as an object of its own: IUnknown's calls are the node's.
template <class Interface>
struct VroNodeFacet : Interface {
  explicit VroNodeFacet(CVroModelNode* owner) : node(owner) {}
  VroNodeFacet(const VroNodeFacet&) = delete;
  VroNodeFacet& operator=(const VroNodeFacet&) = delete;
  virtual ~VroNodeFacet() = default;
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override { return node->QueryInterface(riid, ppv); }
  STDMETHOD_(ULONG, AddRef)() override { return node->AddRef(); }
  STDMETHOD_(ULONG, Release)() override { return node->Release(); }
  CVroModelNode* node;
};

struct VroRedirectFacet final : VroNodeFacet<IVroDropRedirect> {
  using VroNodeFacet::VroNodeFacet;
  STDMETHOD(GetDropTarget)(IVroNode* pDrag, BYTE bShift, IUnknown** ppTarget) override {
    return node->GetDropTarget(pDrag, bShift, ppTarget);
  }
  STDMETHOD(GetDropKind)(IVroNode* pDrag, BYTE bShift, DWORD* pKind) override {
    return node->GetDropKind(pDrag, bShift, pKind);
  }
};

struct VroContainerFacet final : VroNodeFacet<IVroDropContainer> {
  using VroNodeFacet::VroNodeFacet;
  STDMETHOD(DropNode)(IVroNode* pDrag, IVroNode* pDrop, WORD bAfter) override {
    return node->DropNode(pDrag, pDrop, bAfter);
  }
  STDMETHOD(QueryDropEffect)(IVroNode* pDrag, DWORD* pEffect) override {
    return node->QueryDropEffect(pDrag, pEffect);
  }
};

struct CVroModelNode::Facets {
  explicit Facets(CVroModelNode* node) : redirect(node), container(node), restricted(node), candidate(node) {}
  VroRedirectFacet redirect;
  VroContainerFacet container;
  VroNodeFacet<IVroDropRestricted> restricted;
  VroNodeFacet<IVroDropCandidate> candidate;
};

void CVroModelNode::FacetsDelete::operator()(Facets* facets) const {
  delete facets;
}

CVroModelNode::Facets& CVroModelNode::facets() {
  Extras& x = extras();
  if (!x.facets_) x.facets_.reset(new Facets(this));
  return *x.facets_;
}

CVroModelNode::Extras& CVroModelNode::extras() {
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

const CVroModelNode::Extras& CVroModelNode::extras_or_none() const {
  static const Extras kNone;
  return extras_ ? *extras_ : kNone;
}

bool CVroModelNode::take_fault(VroOp op, HRESULT* hr) {
  return model_ && model_->take_fault(static_cast<const void*>(this), op, hr);
}

CVroModelNode* CVroModelNode::next_sibling() const {
  if (!parent_ || index_ + 1 >= parent_->children_.size()) return nullptr;
  return parent_->children_[index_ + 1];
}

bool CVroModelNode::is_ancestor_of(const CVroModelNode* node) const {
  for (const CVroModelNode* up = node ? node->parent_ : nullptr; up; up = up->parent_)
    if (up == this) return true;
  return false;
}

// --- Host-side configuration ---

CVroModelCmdItem* CVroModelNode::add_cmd_item(const VroCmdItemDesc& desc) {
  auto* item = new CVroModelCmdItem(this, desc);  // its first reference is this node's
  extras().cmd_items_.push_back(item);
  forget_cmd_index();
  return item;
}

void CVroModelNode::remove_cmd_items() {
  if (!extras_) return;
  std::vector<CVroModelCmdItem*> items;
  items.swap(extras_->cmd_items_);
  forget_cmd_index();
  for (CVroModelCmdItem* item : items) {
    item->detach();
    item->Release();
  }
}

CVroModelCmdItem* CVroModelNode::cmd_item_at(size_t index) const {
  const auto& items = extras_or_none().cmd_items_;
  return index < items.size() ? items[index] : nullptr;
}

void CVroModelNode::set_cmd_state(WORD id, bool disabled, bool checked) {
  extras().cmd_states_[id] = {disabled, checked};
}

void CVroModelNode::set_cmd_handler(WORD id, VroCmdHandler handler) {
  if (handler)
    extras().handlers_[id] = std::move(handler);
  else if (extras_)
    extras_->handlers_.erase(id);
}

void CVroModelNode::set_default_handler(VroCmdHandler handler) {
  if (handler || extras_) extras().default_handler_ = std::move(handler);
}

void CVroModelNode::set_key(WORD key, WORD id) {
  extras().keys_[key] = id;
}

void CVroModelNode::remove_key(WORD key) {
  if (extras_) extras_->keys_.erase(key);
}

void CVroModelNode::set_drop_redirect(CVroModelNode* target, DWORD kind) {
  Extras& x = extras();
  x.redirect_ = true;
  x.redirect_target_ = target;
  if (target != nullptr && model_ != nullptr) model_->cross_links_ = true;
  x.redirect_kind_ = kind;
}

void CVroModelNode::set_drop_redirect_shift(CVroModelNode* target, DWORD kind) {
  Extras& x = extras();
  x.redirect_shift_set_ = true;
  x.redirect_shift_target_ = target;
  if (target != nullptr && model_ != nullptr) model_->cross_links_ = true;
  x.redirect_shift_kind_ = kind;
}

void CVroModelNode::clear_drop_redirect() {
  if (!extras_) return;
  extras_->redirect_ = extras_->redirect_shift_set_ = false;
  extras_->redirect_target_ = extras_->redirect_shift_target_ = nullptr;
  extras_->redirect_kind_ = extras_->redirect_shift_kind_ = 0;
}

void CVroModelNode::set_drop_container(DWORD effect, VroDropRule rule) {
  if (effect == 0 && !rule && !extras_) return;
  extras().container_effect_ = effect;
  extras_->container_rule_ = std::move(rule);
}

CVroModelCmdItem* CVroModelNode::find_cmd(WORD id) const {
  if (!extras_) return nullptr;
  const Extras& e = *extras_;
  if (!e.cmd_index_valid_) {
    e.cmd_index_.clear();
    // Depth first, the first item of an id wins, as a walk over the items finds it.
    std::vector<CVroModelCmdItem*> pending(e.cmd_items_.rbegin(), e.cmd_items_.rend());
    while (!pending.empty()) {
      CVroModelCmdItem* item = pending.back();
      pending.pop_back();
      e.cmd_index_.emplace(item->id(), item);
      for (size_t i = item->sub_item_count(); i > 0; --i) pending.push_back(item->sub_item_at(i - 1));
    }
    e.cmd_index_valid_ = true;
  }
  auto it = e.cmd_index_.find(id);
  return it != e.cmd_index_.end() ? it->second : nullptr;
}

void CVroModelNode::forget_cmd_index() {
  if (extras_) extras_->cmd_index_valid_ = false;
}

bool CVroModelNode::offers_cmd(WORD id) const {
  return find_cmd(id) != nullptr;
}

void CVroModelNode::log_drop(VroOp op, IVroNode* drag, IVroNode* drop, int flag) {
  if (model_) model_->drop_calls_.push_back({op, this, drag, drop, flag});
}

// --- IUnknown ---

HRESULT CVroModelNode::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  HRESULT hr;
  if (take_fault(VroOp::QueryInterface, &hr)) return hr;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IVroNode))
    *ppv = static_cast<IVroNode*>(this);
  else if (extras_or_none().redirect_ && IsEqualIID(riid, IID_IVroDropRedirect))
    *ppv = static_cast<IVroDropRedirect*>(&facets().redirect);
  else if (extras_or_none().container_effect_ && IsEqualIID(riid, IID_IVroDropContainer))
    *ppv = static_cast<IVroDropContainer*>(&facets().container);
  else if (restricted_ && IsEqualIID(riid, IID_IVroDropRestricted))
    *ppv = static_cast<IVroDropRestricted*>(&facets().restricted);
  else if (candidate_ && IsEqualIID(riid, IID_IVroDropCandidate))
    *ppv = static_cast<IVroDropCandidate*>(&facets().candidate);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

// --- IVroNode ---

// Every operation checks its out-pointers and empties them first, then
// answers a pending injected fault.
// A getter asks for an injected fault only when some are armed: it is called for every item of
// every walk.
#define VRO_NODE_ENTER(op)                                                                                  \
  do {                                                                                                      \
    HRESULT fault_hr;                                                                                       \
    if (model_ != nullptr && !model_->faults_.empty() && take_fault(VroOp::op, &fault_hr)) return fault_hr; \
  } while (0)

HRESULT CVroModelNode::GetName(BSTR* pName) {
  if (!pName) return E_POINTER;
  *pName = nullptr;
  VRO_NODE_ENTER(GetName);
  const std::wstring_view name = name_.view();
  *pName = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
  return S_OK;
}

HRESULT CVroModelNode::SetName(BSTR name) {
  VRO_NODE_ENTER(SetName);
  std::wstring text = name ? std::wstring(name, SysStringLen(name)) : std::wstring();
  if (model_) return model_->rename(this, text);
  name_.assign(text);
  return S_OK;
}

#define VRO_NODE_GETTER(Method, Type, value)  \
  HRESULT CVroModelNode::Method(Type* pOut) { \
    if (!pOut) return E_POINTER;              \
    *pOut = 0;                                \
    VRO_NODE_ENTER(Method);                   \
    *pOut = (value);                          \
    return S_OK;                              \
  }
VRO_NODE_GETTER(GetState, WORD, look_.state)
VRO_NODE_GETTER(GetOverlay, WORD, look_.overlay)
VRO_NODE_GETTER(GetKindMask, DWORD, look_.kind_mask)
VRO_NODE_GETTER(GetMenuId, WORD, look_.menu_id)
#undef VRO_NODE_GETTER

HRESULT CVroModelNode::GetImages(WORD* pClosed, WORD* pOpen) {
  if (!pClosed || !pOpen) return E_POINTER;
  *pClosed = *pOpen = 0;
  VRO_NODE_ENTER(GetImages);
  *pClosed = look_.image;
  *pOpen = look_.open_image;
  return S_OK;
}

HRESULT CVroModelNode::GetCmdItemAt(WORD index, IVroCmdItem** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  VRO_NODE_ENTER(GetCmdItemAt);
  if (index >= extras_or_none().cmd_items_.size()) return S_OK;  // null ends the enumeration
  extras_or_none().cmd_items_[index]->AddRef();
  *ppItem = extras_or_none().cmd_items_[index];
  return S_OK;
}

HRESULT CVroModelNode::FindCmdItem(WORD id, IVroCmdItem** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  VRO_NODE_ENTER(FindCmdItem);
  CVroModelCmdItem* item = find_cmd(id);
  if (!item) return VRO_E_NOTFOUND;
  item->AddRef();
  *ppItem = item;
  return S_OK;
}

HRESULT CVroModelNode::GetCmdState(WORD id, int* pDisabled, int* pChecked) {
  VRO_NODE_ENTER(GetCmdState);
  auto it = extras_or_none().cmd_states_.find(id);
  bool disabled = it != extras_or_none().cmd_states_.end() && it->second.first;
  bool checked = it != extras_or_none().cmd_states_.end() && it->second.second;
  if (pDisabled) *pDisabled = disabled ? 1 : 0;
  if (pChecked) *pChecked = checked ? 1 : 0;
  return S_OK;
}

HRESULT CVroModelNode::ExecuteCmd(WORD id) {
  VRO_NODE_ENTER(ExecuteCmd);
  // A handler of the command itself runs always; the node's and the model's
  // default handlers only for commands the node offers.
  VroCmdHandler handler;
  if (auto it = extras_or_none().handlers_.find(id); it != extras_or_none().handlers_.end())
    handler = it->second;
  else if (!offers_cmd(id))
    return VRO_E_NOTFOUND;
  else if (extras_or_none().default_handler_)
    handler = extras_or_none().default_handler_;
  else if (model_ && model_->cmd_handler_)
    handler = model_->cmd_handler_;
  if (model_) model_->log_executed(this, id);
  if (!handler) return S_OK;
  AddRef();  // the handler may delete this node from the model
  HRESULT hr = handler(*this, id);
  Release();
  return hr;
}

HRESULT CVroModelNode::GetParent(IVroNode** ppParent) {
  if (!ppParent) return E_POINTER;
  *ppParent = nullptr;
  VRO_NODE_ENTER(GetParent);
  return give_node(parent_, ppParent);
}

HRESULT CVroModelNode::GetDropParent(IVroNode** ppParent) {
  if (!ppParent) return E_POINTER;
  *ppParent = nullptr;
  VRO_NODE_ENTER(GetDropParent);
  return give_node(drop_parent_, ppParent);
}

HRESULT CVroModelNode::CheckRelation(IVroNode* pOther) {
  if (!pOther) return E_POINTER;
  VRO_NODE_ENTER(CheckRelation);
  if (model_ && model_->relation_rule_) return model_->relation_rule_(*this, pOther);
  CVroModelNode* other = model_node(pOther);
  if (other && (is_ancestor_of(other) || other->is_ancestor_of(this))) return S_OK;
  return VRO_E_UNRELATED;
}

HRESULT CVroModelNode::GetFirstChild(IVroNode** ppChild) {
  if (!ppChild) return E_POINTER;
  *ppChild = nullptr;
  VRO_NODE_ENTER(GetFirstChild);
  return give_node(children_.empty() ? nullptr : children_.front(), ppChild);
}

HRESULT CVroModelNode::GetNextChild(IVroNode* pCurrent, IVroNode** ppNext) {
  if (!ppNext) return E_POINTER;
  *ppNext = nullptr;
  if (!pCurrent) return E_POINTER;
  VRO_NODE_ENTER(GetNextChild);
  CVroModelNode* current = model_node(pCurrent);
  if (!current || current->parent_ != this) return VRO_E_NOTCHILD;
  return give_node(current->next_sibling(), ppNext);
}

HRESULT CVroModelNode::TranslateKey(WORD key, WORD* pId) {
  if (!pId) return E_POINTER;
  *pId = 0;
  VRO_NODE_ENTER(TranslateKey);
  if (auto it = extras_or_none().keys_.find(key); it != extras_or_none().keys_.end()) {
    *pId = it->second;
    return S_OK;
  }
  if (model_) {
    if (auto it = model_->keys_.find(key); it != model_->keys_.end()) {
      *pId = it->second;
      return S_OK;
    }
  }
  return VRO_E_NOKEY;
}

// --- Drop interfaces ---

HRESULT CVroModelNode::GetDropTarget(IVroNode* pDrag, BYTE bShift, IUnknown** ppTarget) {
  if (!ppTarget) return E_POINTER;
  *ppTarget = nullptr;
  VRO_NODE_ENTER(GetDropTarget);
  log_drop(VroOp::GetDropTarget, pDrag, nullptr, bShift);
  CVroModelNode* target = bShift && extras_or_none().redirect_shift_set_
                              ? extras_or_none().redirect_shift_target_
                              : extras_or_none().redirect_target_;
  if (!target) return S_FALSE;
  target->AddRef();
  *ppTarget = static_cast<IVroNode*>(target);
  return S_OK;
}

HRESULT CVroModelNode::GetDropKind(IVroNode* pDrag, BYTE bShift, DWORD* pKind) {
  if (!pKind) return E_POINTER;
  *pKind = 0;
  VRO_NODE_ENTER(GetDropKind);
  log_drop(VroOp::GetDropKind, pDrag, nullptr, bShift);
  *pKind = bShift && extras_or_none().redirect_shift_set_ ? extras_or_none().redirect_shift_kind_
                                                          : extras_or_none().redirect_kind_;
  return S_OK;
}

HRESULT CVroModelNode::QueryDropEffect(IVroNode* pDrag, DWORD* pEffect) {
  if (!pEffect) return E_POINTER;
  *pEffect = 0;
  VRO_NODE_ENTER(QueryDropEffect);
  log_drop(VroOp::QueryDropEffect, pDrag, nullptr, 0);
  CVroModelNode* drag = model_node(pDrag);
  if (!drag || !model_ || drag->model_ != model_) return S_FALSE;
  if (extras_or_none().container_rule_ && !extras_or_none().container_rule_(*this, pDrag)) return S_FALSE;
  // A node cannot move into itself or below itself.
  if (extras_or_none().container_effect_ != 1 && (drag == this || drag->is_ancestor_of(this))) return S_FALSE;
  *pEffect = extras_or_none().container_effect_;
  return S_OK;
}

HRESULT CVroModelNode::DropNode(IVroNode* pDrag, IVroNode* pDrop, WORD bAfter) {
  if (!pDrag) return E_POINTER;
  VRO_NODE_ENTER(DropNode);
  log_drop(VroOp::DropNode, pDrag, pDrop, bAfter);
  CVroModelNode* drag = model_node(pDrag);
  if (!drag || !model_ || drag->model_ != model_) return VRO_E_REFUSED;
  if (extras_or_none().container_rule_ && !extras_or_none().container_rule_(*this, pDrag))
    return VRO_E_REFUSED;
  return do_drop(drag, pDrop, bAfter != 0);
}

bool CVroModelNode::redirects_into(const CVroModelNode* container) const {
  if (!extras_ || !extras_->redirect_) return false;
  const Extras& x = *extras_;
  return (x.redirect_target_ == container && x.redirect_kind_ == 1) ||
         (x.redirect_shift_set_ && x.redirect_shift_target_ == container && x.redirect_shift_kind_ == 1);
}

// Places the dragged node among this container's children: beside the child
// that holds the node under the cursor, or at the end when the cursor node is
// the container itself, lies elsewhere, or sends its drops into this container
// (the end is where a drop "into" a node goes).
HRESULT CVroModelNode::do_drop(CVroModelNode* drag, IVroNode* pDrop, bool after) {
  CVroModelNode* anchor = model_node(pDrop);
  if (anchor == this || !is_ancestor_of(anchor) || anchor->redirects_into(this)) anchor = nullptr;
  while (anchor && anchor->parent_ != this) anchor = anchor->parent_;
  CVroModelNode* before = anchor ? (after ? anchor->next_sibling() : anchor) : nullptr;

  if (extras_or_none().container_effect_ == 1) {  // DROPEFFECT_COPY
    return model_->copy_node(drag, this, before) != nullptr ? S_OK : VRO_E_REFUSED;
  }
  if (drag == this || drag->is_ancestor_of(this)) return VRO_E_REFUSED;
  // Dropped right beside its own place: nothing changes, nothing is sent.
  if (drag->parent_ == this && (before == drag || before == drag->next_sibling())) return S_FALSE;
  return model_->move_node(drag, this, before);
}

// The heap gives a node of this size a chunk of 176 bytes: a node of a large model stays within it.
static_assert(sizeof(void*) != 8 || sizeof(CVroModelNode) <= 168);
