#pragma once
// A small reference-counted tree whose nodes write themselves to and read themselves from
// JSON objects. A process-wide registry of factories keyed by type name rebuilds trees
// from JSON; children are kept in insertion order or in ascending weight.
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <vector>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"

class VelmNode;

// Implemented by callers; a null delegate accepts everything.
class IVelmNodeCreateDelegate {
 public:
  virtual ~IVelmNodeCreateDelegate() = default;
  virtual bool shouldCreateInfo(VelmNode* child) = 0;
  virtual void didCreateInfo(VelmNode* child, QJsonObject& info) = 0;
};

class IVelmNodeLoadDelegate {
 public:
  virtual ~IVelmNodeLoadDelegate() = default;
  virtual bool shouldAddNode(VelmNode* parent, VelmNode* child) = 0;
};

class VelmNode : public CBaseCore {
 public:
  typedef VelmNode* (*CreateFunc)();

  VelmNode();
  ~VelmNode() override;

  virtual void setParent(VelmNode* parent);
  // 1005 for a null node. With sortByWeight the index is ignored.
  virtual int insertNodeAtIndex(VelmNode* node, int index);
  // 1006 for an index outside the children.
  virtual int removeNodeAtIndex(int index);
  // Null (1006 logged) for an index outside the children.
  virtual VelmNode* nodeAtIndex(int index);
  virtual void didAddToParent();
  virtual void willRemoveFromParent();
  virtual void setEnabled(bool enabled);
  virtual int createInfo(IVelmNodeCreateDelegate* delegate, QJsonObject& info);
  virtual int loadInfo(IVelmNodeLoadDelegate* delegate, const QJsonObject& info);
  virtual void childChanged(VelmNode* child);

  int removeNode(VelmNode* node);
  int removeAllChildren();
  // The child count when node is not a child.
  int indexOfNode(VelmNode* node) const;
  int childCount() const { return static_cast<int>(fChildren.size()); }
  VelmNode* lastChild() const { return fChildren.empty() ? nullptr : fChildren.back().get(); }
  VelmNode* nodeWithClassID(const QString& classId) const;
  int reverseChildren();
  // Moves the child at from before the child that was at to (to the end for a to outside).
  int moveChild(int from, int to);

  VelmNode* parent() const { return fParent; }
  const QString& classId() const { return fClassId; }
  void setClassId(const QString& classId) { fClassId = classId; }
  const QString& typeId() const { return fTypeId; }
  const QString& childTypeId() const { return fChildTypeId; }
  void setChildTypeId(const QString& typeId) { fChildTypeId = typeId; }
  bool sortByWeight() const { return fSortByWeight; }
  void setSortByWeight(bool sort) { fSortByWeight = sort; }
  int weight() const { return fWeight; }
  void setWeight(int weight) { fWeight = weight; }
  bool enabled() const { return fEnabled; }
  bool hasChildren() const { return fHasChildren; }

  static void registerNode(const QString& typeId, CreateFunc factory);
  static VelmNode* createInstance(const QString& typeId);
  static VelmNode* createNodeOfType(const QString& fallbackTypeId, const QString& typeId);
  static int createNodeWithInfo(const QString& fallbackTypeId, IVelmNodeLoadDelegate* delegate,
                                const QJsonObject& info, VelmNode*& out);
  static int createNodeWithData(const QString& fallbackTypeId, const __CFData* json, VelmNode*& out);

  static QMap<QString, CreateFunc> sNodeCreateMap;

 protected:
  VelmNode* fParent = nullptr;
  QString fClassId;
  QString fTypeId;
  QString fChildTypeId;
  std::vector<CoreRef<VelmNode>> fChildren;  // each retained
  bool fSortByWeight = false;
  int fWeight = 0;
  bool fEnabled = true;
  bool fHasChildren = true;
};

template <class T>
VelmNode* createNodeInstance2() {
  return new T();
}
