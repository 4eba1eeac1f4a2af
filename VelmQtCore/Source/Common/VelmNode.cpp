/*
 * Keeps a tree of reference-counted nodes whose children sit in a vector, either at a requested
 * position or ordered by ascending weight, and converts a node and its descendants to and from
 * JSON objects. createInfo writes each node's own keys and then recurses into its children.
 * loadInfo clears the node, reads its keys back and builds each child through the factory
 * registry, falling back to the parent's child type id. Optional delegates may skip or amend
 * children when writing and reject them when loading. Factories are registered by type id in a
 * process-wide map guarded by a mutex.
 */
#include "VelmNode.h"

#include <CoreFoundation/CoreFoundation.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <mutex>

#include "VelmCore/VelmErrorStatus.h"

// registerNode and createInstance touch this map only while holding sRegistryLock.
QMap<QString, VelmNode::CreateFunc> VelmNode::sNodeCreateMap;

namespace {

const QString kVelmNodeKeyClassID = QStringLiteral("class_id");
const QString kVelmNodeKeyWeight = QStringLiteral("weight");
const QString kVelmNodeKeySortByWeight = QStringLiteral("sort_by_weight");
const QString kVelmNodeKeyEnabled = QStringLiteral("enabled");
const QString kVelmNodeKeyChildren = QStringLiteral("children");

std::mutex sRegistryLock;

// JSON true or a number other than 0.
bool Flag(const QJsonValue& value) { return value.isBool() ? value.toBool() : value.toDouble() != 0; }

}  // namespace

VelmNode::VelmNode() = default;

// Children that other references keep alive are left with a null parent rather than one pointing
// at a destroyed node.
VelmNode::~VelmNode() { removeAllChildren(); }

void VelmNode::setParent(VelmNode* parent) { fParent = parent; }

int VelmNode::insertNodeAtIndex(VelmNode* node, int index) {
  if (node == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  CoreRef<VelmNode> held(node);
  node->setParent(this);
  std::vector<CoreRef<VelmNode>>::iterator at;
  if (fSortByWeight) {
    // Requires the children to already be in ascending weight; the new node goes before any equal
    // weight, e.g. weights 1,3,3,5 plus a 3 inserts at index 1.
    at = std::lower_bound(fChildren.begin(), fChildren.end(), node->fWeight,
                          [](const CoreRef<VelmNode>& child, int weight) { return child->fWeight < weight; });
  } else {
    // Any out-of-range index, including -1, appends.
    at = index >= 0 && index < childCount() ? fChildren.begin() + index : fChildren.end();
  }
  fChildren.insert(at, std::move(held));
  node->didAddToParent();
  return kVelmNoErr;
}

int VelmNode::removeNodeAtIndex(int index) {
  if (index < 0 || index >= childCount()) return VELM_TRAIL(kVelmErrCorruptData);
  VelmNode* child = fChildren[static_cast<size_t>(index)].get();
  // The hook runs while the child is still listed and still has its parent.
  child->willRemoveFromParent();
  child->setParent(nullptr);
  // removed keeps the reference until return, so the child is released only after the erase has
  // finished.
  CoreRef<VelmNode> removed = std::move(fChildren[static_cast<size_t>(index)]);
  fChildren.erase(fChildren.begin() + index);
  return kVelmNoErr;
}

VelmNode* VelmNode::nodeAtIndex(int index) {
  if (index < 0 || index >= childCount()) {
    VELM_TRAIL(kVelmErrCorruptData);
    return nullptr;
  }
  return fChildren[static_cast<size_t>(index)].get();
}

void VelmNode::didAddToParent() {}

void VelmNode::willRemoveFromParent() {}

void VelmNode::childChanged(VelmNode*) {}

void VelmNode::setEnabled(bool enabled) {
  if (enabled == fEnabled) return;
  // The parent is told before the flag changes, so childChanged sees the old value.
  if (fParent) fParent->childChanged(this);
  fEnabled = enabled;
}

int VelmNode::removeNode(VelmNode* node) {
  if (node == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  const int index = indexOfNode(node);
  // indexOfNode returns childCount for a node that is not a child; that case is a successful
  // no-op.
  if (index == childCount()) return kVelmNoErr;
  return removeNodeAtIndex(index);
}

int VelmNode::removeAllChildren() {
  std::vector<CoreRef<VelmNode>> children;
  // Swapping first leaves fChildren empty while each child is released; willRemoveFromParent is
  // not called here.
  children.swap(fChildren);
  for (CoreRef<VelmNode>& child : children) {
    child->setParent(nullptr);
    child = nullptr;
  }
  return kVelmNoErr;
}

int VelmNode::indexOfNode(VelmNode* node) const {
  return static_cast<int>(
      std::find_if(fChildren.begin(), fChildren.end(), [node](const CoreRef<VelmNode>& child) { return child.get() == node; }) -
      fChildren.begin());
}

VelmNode* VelmNode::nodeWithClassID(const QString& classId) const {
  for (const CoreRef<VelmNode>& child : fChildren)
    if (child->fClassId == classId) return child.get();
  return nullptr;
}

int VelmNode::reverseChildren() {
  // The order is not re-sorted afterwards, so weight-sorted children end up descending.
  std::reverse(fChildren.begin(), fChildren.end());
  return kVelmNoErr;
}

int VelmNode::moveChild(int from, int to) {
  if (from < 0 || from >= childCount()) return VELM_TRAIL(kVelmErrBadParameter);
  VelmNode* child = fChildren[static_cast<size_t>(from)].get();
  // The target is held as a pointer because the erase shifts indices: for A,B,C,D, moveChild(0,2)
  // gives B,A,C,D.
  VelmNode* before = to >= 0 && to < childCount() ? fChildren[static_cast<size_t>(to)].get() : nullptr;
  if (before == child) return kVelmNoErr;
  CoreRef<VelmNode> moving = std::move(fChildren[static_cast<size_t>(from)]);
  fChildren.erase(fChildren.begin() + from);
  auto at = before ? fChildren.begin() + indexOfNode(before) : fChildren.end();
  fChildren.insert(at, std::move(moving));
  return kVelmNoErr;
}

// ---- JSON ----

int VelmNode::createInfo(IVelmNodeCreateDelegate* delegate, QJsonObject& info) {
  // fTypeId and fChildTypeId are not written.
  info.insert(kVelmNodeKeyClassID, fClassId);
  info.insert(kVelmNodeKeyWeight, fWeight);
  info.insert(kVelmNodeKeySortByWeight, fSortByWeight);
  info.insert(kVelmNodeKeyEnabled, fEnabled);
  // Nodes without children write no children key at all.
  if (!fHasChildren) return kVelmNoErr;
  QJsonArray children;
  for (const CoreRef<VelmNode>& held : fChildren) {
    VelmNode* child = held.get();
    if (delegate && !delegate->shouldCreateInfo(child)) continue;
    QJsonObject object;
    VELM_TRY(child->createInfo(delegate, object));
    // The delegate may amend the object after the child fills it and before it is appended.
    if (delegate) delegate->didCreateInfo(child, object);
    children.append(object);
  }
  info.insert(kVelmNodeKeyChildren, children);
  return kVelmNoErr;
}

int VelmNode::loadInfo(IVelmNodeLoadDelegate* delegate, const QJsonObject& info) {
  // A missing class_id returns before anything is cleared, leaving the node unchanged.
  if (!info.contains(kVelmNodeKeyClassID)) return VELM_TRAIL(kVelmErrCorruptData);
  removeAllChildren();
  fClassId = info.value(kVelmNodeKeyClassID).toString();
  fWeight = info.value(kVelmNodeKeyWeight).toInt();
  // Missing keys read as 0 and false, so an object without enabled loads as disabled.
  fSortByWeight = Flag(info.value(kVelmNodeKeySortByWeight));
  fEnabled = Flag(info.value(kVelmNodeKeyEnabled));
  if (!fHasChildren || !info.contains(kVelmNodeKeyChildren)) return kVelmNoErr;
  for (const QJsonValue element : info.value(kVelmNodeKeyChildren).toArray()) {
    VelmNode* made = nullptr;
    const int status = createNodeWithInfo(fChildTypeId, delegate, element.toObject(), made);
    // Adopting before the status check releases a created node that fails or is rejected.
    const CoreRef<VelmNode> child = CoreRef<VelmNode>::Adopt(made);
    // A failing child stops the load; children already inserted stay.
    if (status != kVelmNoErr) return VELM_TRAIL(status);
    if (delegate == nullptr || delegate->shouldAddNode(this, child.get())) insertNodeAtIndex(child.get(), -1);
  }
  return kVelmNoErr;
}

// ---- Factories ----

void VelmNode::registerNode(const QString& typeId, CreateFunc factory) {
  std::lock_guard<std::mutex> lock(sRegistryLock);
  // A second registration under the same typeId replaces the first.
  sNodeCreateMap.insert(typeId, factory);
}

VelmNode* VelmNode::createInstance(const QString& typeId) {
  CreateFunc factory = nullptr;
  {
    std::lock_guard<std::mutex> lock(sRegistryLock);
    factory = sNodeCreateMap.value(typeId, nullptr);
  }
  // The factory is called outside the lock.
  return factory ? factory() : nullptr;
}

VelmNode* VelmNode::createNodeOfType(const QString& fallbackTypeId, const QString& typeId) {
  VelmNode* node = createInstance(typeId);
  return node ? node : createInstance(fallbackTypeId);
}

int VelmNode::createNodeWithInfo(const QString& fallbackTypeId, IVelmNodeLoadDelegate* delegate,
                                 const QJsonObject& info, VelmNode*& out) {
  // The child's class_id is tried as a type id before the fallback.
  out = createNodeOfType(fallbackTypeId, info.value(kVelmNodeKeyClassID).toString());
  if (out == nullptr) return VELM_TRAIL(kVelmErrOutOfMemory);
  return VELM_TRAIL(out->loadInfo(delegate, info));
}

int VelmNode::createNodeWithData(const QString& fallbackTypeId, const __CFData* json, VelmNode*& out) {
  out = nullptr;
  if (json == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  const QByteArray bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(json)), CFDataGetLength(json));
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  // A top-level array yields an empty object, which loadInfo rejects for lacking class_id.
  if (error.error != QJsonParseError::NoError) return VELM_TRAIL(kVelmErrBadParameter);
  return createNodeWithInfo(fallbackTypeId, nullptr, document.object(), out);
}
