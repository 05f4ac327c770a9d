// An in-memory object model: nodes with command items, a parent hierarchy and
// a second (drop) hierarchy, the optional drop interfaces, and the change
// notifications every change sends through the notification server
// (CLSID_VroNotify). Hosts and tests build a model, change it through
// CVroModel, and observe what the module does with it.
//
// Ownership: the model owns its nodes (a parent holds a reference on each of
// its children, the model on the root). Pointers to CVroModelNode returned by
// the model are borrowed; take a reference (AddRef or a smart pointer) to keep
// one beyond its deletion.
//
// Reference counting: every node and command item counts its references. An
// object whose count reaches zero is retired: its references to others are
// given back and it stops counting as alive, but its memory is kept until
// CVroModel::purge_retired(), so that a release past zero is recorded instead
// of touching freed memory.
//
// Threads: the model is used from one thread. Only the broadcast itself may
// run on any thread (see CVroModel::notify).
#pragma once

#include <vroobjects.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CVroModel;
class CVroModelNode;
class CVroModelCmdItem;

// Every operation of the object model's interfaces, for fault injection.
enum class VroOp {
  // IVroNode
  GetName,
  SetName,
  GetState,
  GetOverlay,
  GetKindMask,
  GetImages,
  GetCmdItemAt,
  FindCmdItem,
  GetMenuId,
  GetCmdState,
  ExecuteCmd,
  GetParent,
  GetDropParent,
  CheckRelation,
  GetFirstChild,
  GetNextChild,
  TranslateKey,
  // IVroCmdItem
  GetId,
  GetTextId,
  GetPromptId,
  GetType,
  GetRank,
  GetFlags,
  GetHelpId,
  GetText,
  GetPrompt,
  FindSubItem,
  GetSubItemAt,
  // drop interfaces
  GetDropTarget,
  GetDropKind,
  DropNode,
  QueryDropEffect,
  // QueryInterface of nodes and command items
  QueryInterface,
};
// The operation with the given name ("GetName", "DropNode", ...); false when there is none.
bool vro_op_from_name(const std::string& name, VroOp* op);
const char* vro_op_name(VroOp op);

// What a command item is made of. type 0xFFFF = not in the menu bar.
struct VroCmdItemDesc {
  WORD id = 0;
  WORD text_id = 0;
  WORD prompt_id = 0;
  WORD type = 0xFFFF;
  WORD rank = 0;
  DWORD flags = 0xFFFFFFFF;
  WORD help_id = 0;
  std::wstring text = {};    // empty: the text comes from text_id or id
  std::wstring prompt = {};  // empty: the prompt comes from prompt_id or the text
  std::vector<VroCmdItemDesc> sub_items = {};
};

// What a node starts with.
struct VroNodeDesc {
  std::wstring name = {};
  WORD state = 0;
  WORD overlay = 0;
  DWORD kind_mask = 1;
  WORD image = 0;       // image of the closed item
  WORD open_image = 0;  // image of the open item
  WORD menu_id = 0;     // default command of the context menu
};

// A command the model ran: which node, which id.
struct VroExecutedCmd {
  CVroModelNode* node;  // borrowed; compare only, the node may be gone
  WORD id;
};

// A call of a drop interface the model answered, in call order.
struct VroDropCall {
  VroOp op;             // GetDropTarget, GetDropKind, DropNode or QueryDropEffect
  CVroModelNode* node;  // the node whose interface was called
  IVroNode* drag;       // the dragged node as passed (compare only)
  IVroNode* drop;       // DropNode: the node under the cursor
  int flag;             // shift flag (redirect) or after flag (DropNode)
};

// A misuse of reference counting: a release or AddRef on a retired object.
struct VroRefFault {
  std::string kind;   // "node" or "cmd item"
  std::wstring name;  // the node's name or the item's text
  bool add_ref;       // true: AddRef after retirement; false: release past zero
};

// Base of the model's COM objects: the reference count and its bookkeeping.
class CVroModelObject {
 public:
  ULONG add_ref();
  ULONG release();
  LONG ref_count() const { return ref_.load(); }
  bool retired() const { return retired_.load(); }

 protected:
  CVroModelObject();
  virtual ~CVroModelObject();
  virtual const char* kind() const = 0;  // "node" or "cmd item"
  // Runs once when the count reaches zero: give back references to others.
  virtual void on_retire() = 0;
  virtual std::wstring describe() const = 0;

 private:
  friend class CVroModel;
  std::atomic<LONG> ref_{1};
  std::atomic<bool> retired_{false};
};

class CVroModelCmdItem final : public IVroCmdItem, public CVroModelObject {
 public:
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override { return add_ref(); }
  STDMETHOD_(ULONG, Release)() override { return release(); }

  STDMETHOD(GetId)(WORD* pId) override;
  STDMETHOD(GetTextId)(WORD* pTextId) override;
  STDMETHOD(GetPromptId)(WORD* pPromptId) override;
  STDMETHOD(GetType)(WORD* pType) override;
  STDMETHOD(GetRank)(WORD* pRank) override;
  STDMETHOD(GetFlags)(DWORD* pFlags) override;
  STDMETHOD(GetHelpId)(WORD* pHelpId) override;
  STDMETHOD(GetText)(BSTR* pText) override;
  STDMETHOD(GetPrompt)(BSTR* pPrompt) override;
  STDMETHOD(FindSubItem)(WORD id, IVroCmdItem** ppItem) override;
  STDMETHOD(GetSubItemAt)(WORD index, IVroCmdItem** ppItem) override;

  // Host-side access. Changing an item sends no notification.
  WORD id() const { return desc_.id; }
  // The description itself; changing it through here is seen by the owner's lookups by id.
  VroCmdItemDesc& desc();
  CVroModelCmdItem* add_sub_item(const VroCmdItemDesc& desc);
  size_t sub_item_count() const { return sub_items_.size(); }
  CVroModelCmdItem* sub_item_at(size_t index) const;
  CVroModelNode* owner() const { return owner_; }

 private:
  friend class CVroModelNode;
  CVroModelCmdItem(CVroModelNode* owner, const VroCmdItemDesc& desc);
  void on_retire() override;
  std::wstring describe() const override { return desc_.text; }
  const char* kind() const override { return "cmd item"; }
  bool take_fault(VroOp op, HRESULT* hr);
  CVroModelCmdItem* find(WORD id) const;  // depth first among the sub-items, no reference taken
  void detach();                          // the owner is going: forget it, here and below

  CVroModelNode* owner_;                      // null once the node has gone
  VroCmdItemDesc desc_;                       // id, texts, rank... (its sub_items are not used)
  std::vector<CVroModelCmdItem*> sub_items_;  // each holds a reference
};

using VroCmdHandler = std::function<HRESULT(CVroModelNode& node, WORD id)>;
using VroRelationRule = std::function<HRESULT(CVroModelNode& node, IVroNode* other)>;
using VroDropRule = std::function<bool(CVroModelNode& container, IVroNode* drag)>;

// The drop interfaces are offered by few nodes: each is a small object kept apart from the node, made
// at the first query for it, that forwards every call to the node; its identity (IUnknown), its
// reference count and its injected faults are the node's.
class CVroModelNode final : public IVroNode, public CVroModelObject {
 public:
  // IUnknown: the drop interfaces are offered only when configured below.
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override { return add_ref(); }
  STDMETHOD_(ULONG, Release)() override { return release(); }

  // IVroNode
  STDMETHOD(GetName)(BSTR* pName) override;
  STDMETHOD(SetName)(BSTR name) override;  // renames through the model: sends UT_CHANGE
  STDMETHOD(GetState)(WORD* pState) override;
  STDMETHOD(GetOverlay)(WORD* pOverlay) override;
  STDMETHOD(GetKindMask)(DWORD* pMask) override;
  STDMETHOD(GetImages)(WORD* pClosed, WORD* pOpen) override;
  STDMETHOD(GetCmdItemAt)(WORD index, IVroCmdItem** ppItem) override;
  STDMETHOD(FindCmdItem)(WORD id, IVroCmdItem** ppItem) override;
  STDMETHOD(GetMenuId)(WORD* pId) override;
  STDMETHOD(GetCmdState)(WORD id, int* pDisabled, int* pChecked) override;
  STDMETHOD(ExecuteCmd)(WORD id) override;
  STDMETHOD(GetParent)(IVroNode** ppParent) override;
  STDMETHOD(GetDropParent)(IVroNode** ppParent) override;
  STDMETHOD(CheckRelation)(IVroNode* pOther) override;
  STDMETHOD(GetFirstChild)(IVroNode** ppChild) override;
  STDMETHOD(GetNextChild)(IVroNode* pCurrent, IVroNode** ppNext) override;
  STDMETHOD(TranslateKey)(WORD key, WORD* pId) override;

  // IVroDropRedirect: the configured target and kind (the Shift ones while bShift is 1).
  HRESULT GetDropTarget(IVroNode* pDrag, BYTE bShift, IUnknown** ppTarget);
  HRESULT GetDropKind(IVroNode* pDrag, BYTE bShift, DWORD* pKind);
  // IVroDropContainer: carries the drop out in the model (see set_drop_container).
  HRESULT DropNode(IVroNode* pDrag, IVroNode* pDrop, WORD bAfter);
  HRESULT QueryDropEffect(IVroNode* pDrag, DWORD* pEffect);

  // Host-side reading.
  std::wstring_view name() const { return name_.view(); }
  VroNodeDesc desc() const;
  CVroModelNode* parent() const { return parent_; }
  CVroModelNode* drop_parent() const { return drop_parent_; }
  const std::vector<CVroModelNode*>& children() const { return children_; }
  CVroModelNode* child_at(size_t index) const {
    return index < children_.size() ? children_[index] : nullptr;
  }
  CVroModelNode* next_sibling() const;
  CVroModel* model() const { return model_; }            // null once deleted from its model
  bool is_ancestor_of(const CVroModelNode* node) const;  // strictly above node

  // Host-side configuration; none of it sends a notification.
  CVroModelCmdItem* add_cmd_item(const VroCmdItemDesc& desc);
  void remove_cmd_items();
  size_t cmd_item_count() const { return extras_or_none().cmd_items_.size(); }
  CVroModelCmdItem* cmd_item_at(size_t index) const;
  void set_menu_id(WORD id) { look_.menu_id = id; }
  void set_cmd_state(WORD id, bool disabled, bool checked);
  void set_cmd_handler(WORD id, VroCmdHandler handler);  // this command of this node
  void set_default_handler(VroCmdHandler handler);       // every command of this node without its own
  void set_key(WORD key, WORD id);                       // key code to command id
  void remove_key(WORD key);
  // Drop interfaces. A redirect without a Shift target uses the plain one with Shift too.
  void set_drop_redirect(CVroModelNode* target, DWORD kind);
  void set_drop_redirect_shift(CVroModelNode* target, DWORD kind);
  void clear_drop_redirect();
  // A container carries out drops with the given effect (DROPEFFECT_MOVE: moves the dragged node,
  // DROPEFFECT_COPY: inserts a copy of its subtree); effect 0 removes the interface. rule, when
  // given, decides which dragged nodes it accepts.
  void set_drop_container(DWORD effect, VroDropRule rule = nullptr);
  void set_drop_restricted(bool on) { restricted_ = on; }
  void set_drop_candidate(bool on) { candidate_ = on; }

 private:
  friend class CVroModel;
  friend class CVroModelCmdItem;  // tells its node when the ids below it change
  CVroModelNode(CVroModel* model, const VroNodeDesc& desc);
  void on_retire() override;
  std::wstring describe() const override { return std::wstring(name_.view()); }
  const char* kind() const override { return "node"; }
  bool take_fault(VroOp op, HRESULT* hr);
  CVroModelCmdItem* find_cmd(WORD id) const;
  void forget_cmd_index();  // the command items or their ids changed
  bool offers_cmd(WORD id) const;
  HRESULT do_drop(CVroModelNode* drag, IVroNode* drop, bool after);
  bool redirects_into(const CVroModelNode* container) const;  // a redirect of kind 1 to it
  void log_drop(VroOp op, IVroNode* drag, IVroNode* drop, int flag);

  // A name kept in the node itself when it is short, as most are: reading it costs no further
  // cache line of its own.
  class Name {
   public:
    Name() = default;
    Name(const Name&) = delete;
    Name& operator=(const Name&) = delete;
    ~Name() { release(); }
    void assign(std::wstring_view text);
    std::wstring_view view() const { return {size_ <= kInline ? inline_ : heap(), size_}; }

   private:
    static constexpr size_t kInline = 15;
    void release();
    // A longer name's block: its address is kept in the first bytes of the characters' room, so
    // the name needs no pointer's alignment and packs with the node's 4-byte fields.
    wchar_t* heap() const {
      wchar_t* block;
      std::memcpy(&block, inline_, sizeof block);
      return block;
    }
    void set_heap(wchar_t* block) { std::memcpy(inline_, &block, sizeof block); }
    UINT size_ = 0;
    wchar_t inline_[kInline];  // size_ <= kInline: the characters; otherwise the block's address
  };

  // Two flags first: they fill what the reference count leaves of its last word.
  bool restricted_ = false;
  bool candidate_ = false;
  // What a walk over the children reads comes next, close to each other.
  CVroModel* model_;                      // null once deleted or when the model has gone
  CVroModelNode* parent_ = nullptr;       // borrowed; the parent holds the reference on this node
  std::vector<CVroModelNode*> children_;  // each holds a reference
  struct Look {
    WORD state;
    WORD overlay;
    DWORD kind_mask;
    WORD image;
    WORD open_image;
    WORD menu_id;
  } look_;
  UINT index_ = 0;  // position among the parent's children
  Name name_;
  CVroModelNode* drop_parent_ = nullptr;  // borrowed; cleared when that node leaves the model
  struct Facets;  // the objects of the drop interfaces (vromodelnode.cpp)
  struct FacetsDelete {
    void operator()(Facets* facets) const;
  };
  // What few nodes are given (commands, keys, drop behaviour) lives apart, made at the first
  // setting: most nodes of a large model have none of it, and it is several times a node's size.
  struct Extras {
    std::unique_ptr<Facets, FacetsDelete> facets_;
    std::vector<CVroModelCmdItem*> cmd_items_;          // each holds a reference
    std::map<WORD, std::pair<bool, bool>> cmd_states_;  // id -> {disabled, checked}
    std::map<WORD, VroCmdHandler> handlers_;
    VroCmdHandler default_handler_;
    std::map<WORD, WORD> keys_;  // key code -> command id
    // Command ids to the first item of that id, depth first, made at the first lookup after a change:
    // a node asked for each entry of a long menu answers each at once.
    mutable std::unordered_map<WORD, CVroModelCmdItem*> cmd_index_;
    mutable bool cmd_index_valid_ = false;
    bool redirect_ = false;
    CVroModelNode* redirect_target_ = nullptr;  // borrowed, cleared when it leaves the model
    DWORD redirect_kind_ = 0;
    bool redirect_shift_set_ = false;
    CVroModelNode* redirect_shift_target_ = nullptr;
    DWORD redirect_shift_kind_ = 0;
    DWORD container_effect_ = 0;  // 0: no IVroDropContainer
    VroDropRule container_rule_;
  };
  Extras& extras();                      // made when first needed
  const Extras& extras_or_none() const;  // an empty set when the node has none
  std::unique_ptr<Extras> extras_;
  Facets& facets();  // made at the first query; they live as long as the node's memory
};

// One change notification as a subscriber received it, with the names the
// nodes had during the call (the record's nodes may be gone afterwards).
struct VroNotification {
  WORD code;
  bool has_record;
  UpdateTreeStruct record;  // pointer values only: compare, never call
  std::wstring node_name;   // name of record.pNode during the call, if it is a model node
};

// A subscriber that records every notification the server broadcasts. It
// subscribes through CoCreateInstance(CLSID_VroNotify) and the server's
// connection point on construction and unsubscribes on destruction.
class CVroNotifyRecorder {
 public:
  CVroNotifyRecorder();
  ~CVroNotifyRecorder();
  CVroNotifyRecorder(const CVroNotifyRecorder&) = delete;
  CVroNotifyRecorder& operator=(const CVroNotifyRecorder&) = delete;

  bool subscribed() const;
  const std::vector<VroNotification>& notifications() const;
  void clear();
  // Called inside each notification, after it was recorded (may be empty).
  void set_callback(std::function<void(const VroNotification&)> callback);

 private:
  struct Sink;
  Sink* sink_;  // the COM object; holds its own reference count
  IUnknown* server_ = nullptr;
  DWORD cookie_ = 0;
};

class CVroModel {
 public:
  explicit CVroModel(const VroNodeDesc& root = VroNodeDesc{L"root"});
  ~CVroModel();
  CVroModel(const CVroModel&) = delete;
  CVroModel& operator=(const CVroModel&) = delete;

  CVroModelNode* root() const { return root_; }

  // --- Changes. Each updates the model, then broadcasts its notification. ---
  // UT_INSERT {node, parent, before}. before must be a child of parent or null (append).
  CVroModelNode* insert_node(CVroModelNode* parent, const VroNodeDesc& desc, CVroModelNode* before = nullptr);
  CVroModelNode* insert_node(CVroModelNode* parent, const std::wstring& name,
                             CVroModelNode* before = nullptr);
  // UT_DELETE {node, parent}. The node and its subtree stay reachable until the notification
  // returns; then the model gives its references back. The root cannot be deleted.
  HRESULT delete_node(CVroModelNode* node);
  // UT_MOVE {node, new parent, before, old parent}. Refused (E_INVALIDARG) into the node's own subtree.
  HRESULT move_node(CVroModelNode* node, CVroModelNode* new_parent, CVroModelNode* before = nullptr);
  // UT_INSERT {copy, parent, before}: a copy of node and its subtree, with all they were given
  // (commands, handlers, keys, drop parent and drop behaviour). Null, and nothing sent, when node or
  // parent is not in the model or before is not a child of parent.
  CVroModelNode* copy_node(CVroModelNode* node, CVroModelNode* parent, CVroModelNode* before = nullptr);
  // UT_CHANGE {node}.
  HRESULT rename(CVroModelNode* node, const std::wstring& name);
  HRESULT set_state(CVroModelNode* node, WORD state);
  HRESULT set_overlay(CVroModelNode* node, WORD overlay);
  // UT_IMAGE {node}.
  HRESULT set_images(CVroModelNode* node, WORD image, WORD open_image);
  // UT_VISIBILITY {node, parent, next sibling, parent}.
  HRESULT set_kind_mask(CVroModelNode* node, DWORD mask);
  // UT_HIERARCHY {node, new drop parent, null, old drop parent}. Null removes the drop parent.
  HRESULT set_drop_parent(CVroModelNode* node, CVroModelNode* drop_parent);
  // UT_SHOW {node}, UT_SELECT {node}.
  HRESULT show(CVroModelNode* node);
  HRESULT select(CVroModelNode* node);
  // UT_RECALC {node, parent}: the children of node's parent must be recalculated. Reorders
  // made while silenced are announced this way.
  HRESULT recalc(CVroModelNode* node);
  // Reorders parent's children (a permutation of them); sends UT_RECALC {first child, parent}.
  HRESULT reorder_children(CVroModelNode* parent, const std::vector<CVroModelNode*>& order);
  // UT_REFRESH {node, parent}, or without a record when node is null.
  HRESULT refresh(CVroModelNode* node = nullptr);
  // Broadcasts any code with any record (null for none). The model holds a reference on each
  // node in the record during the call. May run on any thread; subscribers are called on it.
  void notify(WORD code, const UpdateTreeStruct* record);

  // While silenced, changes update the model but send nothing.
  void set_silent(bool silent) { silent_ = silent; }
  bool silent() const { return silent_; }

  // --- Behaviour the host supplies. ---
  // CheckRelation; the default succeeds when the other node is a strict ancestor or descendant
  // of the node in the parent hierarchy, and answers VRO_E_UNRELATED otherwise.
  void set_relation_rule(VroRelationRule rule) { relation_rule_ = std::move(rule); }
  // Commands of any node that has no handler of its own.
  void set_cmd_handler(VroCmdHandler handler) { cmd_handler_ = std::move(handler); }
  // Key translation for nodes without an entry of their own.
  void set_key(WORD key, WORD id) { keys_[key] = id; }
  const std::vector<VroExecutedCmd>& executed() const { return executed_; }
  const std::vector<VroDropCall>& drop_calls() const { return drop_calls_; }
  void clear_logs();

  // --- Fault injection. The next count calls of op on target fail with hr, leaving their
  // out-values empty. target is a node or command item of this model (the CVroModelNode* or its
  // IVroNode*, the CVroModelCmdItem* or its IVroCmdItem*: the same address), null = every one.
  // Faults are used up in the order they were injected. ---
  void inject_fault(const void* target, VroOp op, int count, HRESULT hr = E_FAIL);
  // false (and nothing injected) for an unknown operation name.
  bool inject_fault(const void* target, const std::string& op_name, int count, HRESULT hr = E_FAIL);
  void clear_faults() { faults_.clear(); }
  int faults_pending() const;

  // --- Reference bookkeeping, process-wide. ---
  static long live_objects();  // nodes and command items not yet retired
  static long ref_fault_count();
  static std::vector<VroRefFault> ref_faults();
  static void clear_ref_faults();
  static void purge_retired();  // frees the memory of retired objects

  // Nodes currently in the model (root included).
  size_t node_count() const { return node_count_; }
  // Finds the first node with this name, depth first from the root; null when none.
  CVroModelNode* find(const std::wstring& name) const;

 private:
  friend class CVroModelNode;
  friend class CVroModelCmdItem;
  struct Fault {
    const void* target;
    VroOp op;
    int remaining;
    HRESULT hr;
  };
  bool take_fault(const void* target, VroOp op, HRESULT* hr);
  // A node whose deletion is being announced has left its parent already: it is no longer the
  // model's to change (deleting or moving it again would give its reference back twice).
  bool owns(const CVroModelNode* node) const {
    return node && node->model_ == this && (node == root_ || node->parent_ != nullptr);
  }
  void send(WORD code, IVroNode* node, IVroNode* parent, IVroNode* next, IVroNode* old_parent);
  void attach_child(CVroModelNode* parent, CVroModelNode* child, CVroModelNode* before);
  void detach_child(CVroModelNode* child);   // keeps the parent's reference for the caller
  void forget_subtree(CVroModelNode* node);  // takes the subtree out of the model
  CVroModelNode* copy_subtree(const CVroModelNode* node);
  void log_executed(CVroModelNode* node, WORD id) { executed_.push_back({node, id}); }

  CVroModelNode* root_;
  size_t node_count_ = 0;
  bool cross_links_ = false;  // some node borrows another as drop parent or redirect target
  bool silent_ = false;
  VroRelationRule relation_rule_;
  VroCmdHandler cmd_handler_;
  std::map<WORD, WORD> keys_;
  std::vector<VroExecutedCmd> executed_;
  std::vector<VroDropCall> drop_calls_;
  std::vector<Fault> faults_;
};

// Registers the notification server's class with the component runtime; the
// library does this when it loads. Safe to call again.
HRESULT VroRegisterNotifyServer();
// Takes the class away again, so that creating the server fails (tests of clients without a server);
// subscribers keep the server they have. VroRegisterNotifyServer publishes it anew.
HRESULT VroRevokeNotifyServer();
