// The model: its changes and the notifications they send, fault injection.
#include <vromodel.h>

#include <algorithm>
#include <unordered_set>

#include "vronotifybroadcast.h"

namespace {

IVroNode* as_node(CVroModelNode* node) {
  return node;
}

void collect_subtree(CVroModelNode* node, std::unordered_set<const CVroModelNode*>& nodes) {
  nodes.insert(node);
  for (CVroModelNode* child : node->children()) collect_subtree(child, nodes);
}

VroCmdItemDesc full_desc(CVroModelCmdItem* item) {
  VroCmdItemDesc desc = item->desc();
  desc.sub_items.clear();
  for (size_t i = 0; i < item->sub_item_count(); ++i)
    desc.sub_items.push_back(full_desc(item->sub_item_at(i)));
  return desc;
}

}  // namespace

CVroModel::CVroModel(const VroNodeDesc& root) : root_(new CVroModelNode(this, root)), node_count_(1) {
  VroRegisterNotifyServer();
}

CVroModel::~CVroModel() {
  forget_subtree(root_);
  faults_.clear();
  root_->Release();
}

CVroModelNode* CVroModel::find(const std::wstring& name) const {
  std::vector<CVroModelNode*> stack{root_};
  while (!stack.empty()) {
    CVroModelNode* node = stack.back();
    stack.pop_back();
    if (node->name() == name) return node;
    for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

void CVroModel::clear_logs() {
  executed_.clear();
  drop_calls_.clear();
}

// --- Structure ---

void CVroModel::attach_child(CVroModelNode* parent, CVroModelNode* child, CVroModelNode* before) {
  auto& kids = parent->children_;
  size_t pos = before ? before->index_ : kids.size();
  kids.insert(kids.begin() + static_cast<ptrdiff_t>(pos), child);
  child->parent_ = parent;
  for (size_t i = pos; i < kids.size(); ++i) kids[i]->index_ = static_cast<UINT>(i);
}

void CVroModel::detach_child(CVroModelNode* child) {
  CVroModelNode* parent = child->parent_;
  if (!parent) return;
  auto& kids = parent->children_;
  size_t pos = child->index_;
  kids.erase(kids.begin() + static_cast<ptrdiff_t>(pos));
  for (size_t i = pos; i < kids.size(); ++i) kids[i]->index_ = static_cast<UINT>(i);
  child->parent_ = nullptr;
  child->index_ = 0;
}

// Takes a detached subtree out of the model: no node of the model points
// into it any more, and it no longer answers injected faults.
void CVroModel::forget_subtree(CVroModelNode* node) {
  std::unordered_set<const CVroModelNode*> gone;
  collect_subtree(node, gone);
  // Borrowed pointers into the subtree are cleared; a model where no node borrows another has none
  // to look for, which keeps a deletion from costing a walk over the whole model.
  if (node != root_ && cross_links_) {
    std::vector<CVroModelNode*> stack{root_};
    while (!stack.empty()) {
      CVroModelNode* n = stack.back();
      stack.pop_back();
      if (gone.count(n->drop_parent_)) n->drop_parent_ = nullptr;
      if (CVroModelNode::Extras* x = n->extras_.get()) {
        if (gone.count(x->redirect_target_)) x->redirect_target_ = nullptr;
        if (gone.count(x->redirect_shift_target_)) x->redirect_shift_target_ = nullptr;
      }
      for (CVroModelNode* child : n->children_) stack.push_back(child);
    }
  }
  for (const CVroModelNode* n : gone) {
    auto* m = const_cast<CVroModelNode*>(n);
    m->model_ = nullptr;
    m->drop_parent_ = nullptr;
    if (m->extras_) m->extras_->redirect_target_ = m->extras_->redirect_shift_target_ = nullptr;
  }
  node_count_ -= gone.size();
  // Faults aimed at the subtree's nodes or their command items.
  std::erase_if(faults_, [&](const Fault& f) {
    if (!f.target) return false;
    for (const CVroModelNode* n : gone) {
      if (f.target == static_cast<const void*>(n)) return true;
    }
    return false;
  });
}

CVroModelNode* CVroModel::copy_subtree(const CVroModelNode* source) {
  auto* copy = new CVroModelNode(this, source->desc());
  ++node_count_;
  copy->drop_parent_ = source->drop_parent_;
  if (source->drop_parent_ != nullptr) cross_links_ = true;
  if (const CVroModelNode::Extras* from = source->extras_.get()) {
    for (CVroModelCmdItem* item : from->cmd_items_) copy->add_cmd_item(full_desc(item));
    CVroModelNode::Extras& to = copy->extras();
    to.cmd_states_ = from->cmd_states_;
    to.handlers_ = from->handlers_;
    to.default_handler_ = from->default_handler_;
    to.keys_ = from->keys_;
    if (from->redirect_target_ != nullptr || from->redirect_shift_target_ != nullptr) cross_links_ = true;
    to.redirect_ = from->redirect_;
    to.redirect_target_ = from->redirect_target_;
    to.redirect_kind_ = from->redirect_kind_;
    to.redirect_shift_set_ = from->redirect_shift_set_;
    to.redirect_shift_target_ = from->redirect_shift_target_;
    to.redirect_shift_kind_ = from->redirect_shift_kind_;
    to.container_effect_ = from->container_effect_;
    to.container_rule_ = from->container_rule_;
  }
  copy->restricted_ = source->restricted_;
  copy->candidate_ = source->candidate_;
  for (CVroModelNode* child : source->children_) attach_child(copy, copy_subtree(child), nullptr);
  return copy;
}

// --- Notifications ---

void CVroModel::send(WORD code, IVroNode* node, IVroNode* parent, IVroNode* next, IVroNode* old_parent) {
  if (silent_) return;
  UpdateTreeStruct record{node, parent, next, old_parent};
  notify(code, &record);
}

void CVroModel::notify(WORD code, const UpdateTreeStruct* record) {
  if (!record) {
    vro_broadcast(code, nullptr);
    return;
  }
  // The record's nodes are kept alive until every subscriber has returned.
  UpdateTreeStruct copy = *record;
  IVroNode* held[] = {copy.pNode, copy.pParent, copy.pNext, copy.pOldParent};
  for (IVroNode* node : held)
    if (node) node->AddRef();
  vro_broadcast(code, &copy);
  for (IVroNode* node : held)
    if (node) node->Release();
}

// --- Changes ---

CVroModelNode* CVroModel::insert_node(CVroModelNode* parent, const VroNodeDesc& desc, CVroModelNode* before) {
  if (!owns(parent) || (before && before->parent_ != parent)) return nullptr;
  auto* node = new CVroModelNode(this, desc);  // its first reference becomes the parent's
  attach_child(parent, node, before);
  ++node_count_;
  send(UT_INSERT, node, parent, before, nullptr);
  return node;
}

CVroModelNode* CVroModel::insert_node(CVroModelNode* parent, const std::wstring& name,
                                      CVroModelNode* before) {
  VroNodeDesc desc;
  desc.name = name;
  return insert_node(parent, desc, before);
}

CVroModelNode* CVroModel::copy_node(CVroModelNode* node, CVroModelNode* parent, CVroModelNode* before) {
  if (!owns(node) || !owns(parent) || (before && before->parent_ != parent)) return nullptr;
  CVroModelNode* copy = copy_subtree(node);  // made whole before it joins, even below node itself
  attach_child(parent, copy, before);
  send(UT_INSERT, copy, parent, before, nullptr);
  return copy;
}

HRESULT CVroModel::delete_node(CVroModelNode* node) {
  if (!owns(node) || node == root_) return E_INVALIDARG;
  CVroModelNode* parent = node->parent_;
  detach_child(node);  // the parent's reference is now ours
  send(UT_DELETE, node, parent, nullptr, nullptr);
  forget_subtree(node);
  node->Release();
  return S_OK;
}

HRESULT CVroModel::move_node(CVroModelNode* node, CVroModelNode* new_parent, CVroModelNode* before) {
  if (!owns(node) || node == root_ || !owns(new_parent)) return E_INVALIDARG;
  if (new_parent == node || node->is_ancestor_of(new_parent)) return E_INVALIDARG;
  if (before && (before->parent_ != new_parent || before == node)) return E_INVALIDARG;
  CVroModelNode* old_parent = node->parent_;
  detach_child(node);
  attach_child(new_parent, node, before);
  send(UT_MOVE, node, new_parent, before, old_parent);
  return S_OK;
}

HRESULT CVroModel::rename(CVroModelNode* node, const std::wstring& name) {
  if (!owns(node)) return E_INVALIDARG;
  node->name_.assign(name);
  send(UT_CHANGE, node, nullptr, nullptr, nullptr);
  return S_OK;
}

HRESULT CVroModel::set_state(CVroModelNode* node, WORD state) {
  if (!owns(node)) return E_INVALIDARG;
  node->look_.state = state;
  send(UT_CHANGE, node, nullptr, nullptr, nullptr);
  return S_OK;
}

HRESULT CVroModel::set_overlay(CVroModelNode* node, WORD overlay) {
  if (!owns(node)) return E_INVALIDARG;
  node->look_.overlay = overlay;
  send(UT_CHANGE, node, nullptr, nullptr, nullptr);
  return S_OK;
}

HRESULT CVroModel::set_images(CVroModelNode* node, WORD image, WORD open_image) {
  if (!owns(node)) return E_INVALIDARG;
  node->look_.image = image;
  node->look_.open_image = open_image;
  send(UT_IMAGE, node, nullptr, nullptr, nullptr);
  return S_OK;
}

HRESULT CVroModel::set_kind_mask(CVroModelNode* node, DWORD mask) {
  if (!owns(node)) return E_INVALIDARG;
  node->look_.kind_mask = mask;
  send(UT_VISIBILITY, node, node->parent_, node->next_sibling(), node->parent_);
  return S_OK;
}

HRESULT CVroModel::set_drop_parent(CVroModelNode* node, CVroModelNode* drop_parent) {
  if (!owns(node) || (drop_parent && !owns(drop_parent))) return E_INVALIDARG;
  CVroModelNode* old = node->drop_parent_;
  node->drop_parent_ = drop_parent;
  if (drop_parent != nullptr) cross_links_ = true;
  send(UT_HIERARCHY, node, drop_parent, nullptr, old);
  return S_OK;
}

HRESULT CVroModel::show(CVroModelNode* node) {
  if (!owns(node)) return E_INVALIDARG;
  send(UT_SHOW, node, nullptr, nullptr, nullptr);
  return S_OK;
}

HRESULT CVroModel::select(CVroModelNode* node) {
  if (!owns(node)) return E_INVALIDARG;
  send(UT_SELECT, node, nullptr, nullptr, nullptr);
  return S_OK;
}

HRESULT CVroModel::recalc(CVroModelNode* node) {
  if (!owns(node)) return E_INVALIDARG;
  send(UT_RECALC, node, node->parent_, nullptr, nullptr);
  return S_OK;
}

HRESULT CVroModel::reorder_children(CVroModelNode* parent, const std::vector<CVroModelNode*>& order) {
  if (!owns(parent) || order.size() != parent->children_.size()) return E_INVALIDARG;
  std::unordered_set<CVroModelNode*> seen;
  for (CVroModelNode* child : order)
    if (!child || child->parent_ != parent || !seen.insert(child).second) return E_INVALIDARG;
  parent->children_ = order;
  for (size_t i = 0; i < order.size(); ++i) order[i]->index_ = static_cast<UINT>(i);
  send(UT_RECALC, order.empty() ? nullptr : as_node(order.front()), parent, nullptr, nullptr);
  return S_OK;
}

HRESULT CVroModel::refresh(CVroModelNode* node) {
  if (!node) {
    if (!silent_) notify(UT_REFRESH, nullptr);
    return S_OK;
  }
  if (!owns(node)) return E_INVALIDARG;
  send(UT_REFRESH, node, node->parent_, nullptr, nullptr);
  return S_OK;
}

// --- Fault injection ---

void CVroModel::inject_fault(const void* target, VroOp op, int count, HRESULT hr) {
  if (count > 0) faults_.push_back({target, op, count, hr});
}

bool CVroModel::inject_fault(const void* target, const std::string& op_name, int count, HRESULT hr) {
  VroOp op;
  if (!vro_op_from_name(op_name, &op)) return false;
  inject_fault(target, op, count, hr);
  return true;
}

int CVroModel::faults_pending() const {
  int total = 0;
  for (const Fault& f : faults_) total += f.remaining;
  return total;
}

bool CVroModel::take_fault(const void* target, VroOp op, HRESULT* hr) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->op != op || (it->target && it->target != target)) continue;
    *hr = it->hr;
    if (--it->remaining <= 0) faults_.erase(it);
    return true;
  }
  return false;
}
