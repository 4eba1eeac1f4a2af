/*
 * Tests a tree of reference-counted nodes: children inserted by index or kept ordered by weight,
 * removed and looked up, moved and reversed, parents told of enabled changes, and trees written to
 * JSON and loaded back through a factory registry. TestNode counts its hooks so each test can
 * check that they fired. The registry is filled once in SetUpTestSuite, and every load or
 * create-from-info call below depends on it to turn a type id into an object. The Child helper
 * leaves the parent as the only owner of each child it makes.
 */
#include "VelmNode.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "LogCapture.h"

namespace {

// A node that counts its hooks and knows its type name.
class TestNode : public VelmNode {
 public:
  // The type id is the key that SetUpTestSuite registers, so a loaded child of this type is built
  // as a TestNode again.
  TestNode() { fTypeId = QStringLiteral("TestNode"); }
  void didAddToParent() override { ++added; }
  void willRemoveFromParent() override { ++removed; }
  // Records the child's enabled state at the moment of the call, which lets a test tell whether
  // the hook runs before or after the flag changes.
  void childChanged(VelmNode* child) override {
    changed = child;
    changedSawEnabled = child->enabled();
  }
  int added = 0;
  int removed = 0;
  VelmNode* changed = nullptr;
  bool changedSawEnabled = false;
};

class OtherNode : public VelmNode {
 public:
  OtherNode() { fTypeId = QStringLiteral("OtherNode"); }
};

// Refuses children whose class id is "skip".
class SkipDelegate : public IVelmNodeLoadDelegate {
 public:
  bool shouldAddNode(VelmNode*, VelmNode* child) override { return child->classId() != QLatin1String("skip"); }
};

class NodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Runs once for the whole suite, before any test, so loadInfo and createNodeWithInfo can build
    // children from their type ids.
    VelmNode::registerNode(QStringLiteral("TestNode"), &createNodeInstance2<TestNode>);
    VelmNode::registerNode(QStringLiteral("OtherNode"), &createNodeInstance2<OtherNode>);
  }
  // A new child with the class id and weight; the parent holds the only reference after insertion.
  static TestNode* Child(VelmNode& parent, const char* classId, int weight = 0, int index = -1) {
    // Adopt takes the new node's first reference; insertion adds the parent's reference, and this
    // one is dropped on return, so the count settles at 1.
    CoreRef<TestNode> node = CoreRef<TestNode>::Adopt(new TestNode());
    node->setClassId(QString::fromUtf8(classId));
    node->setWeight(weight);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
    // return void.
    EXPECT_EQ(parent.insertNodeAtIndex(node.get(), index), 0);
    return node.get();
  }
  static QStringList Ids(const VelmNode& node) {
    QStringList ids;
    for (int i = 0; i < node.childCount(); ++i) ids << const_cast<VelmNode&>(node).nodeAtIndex(i)->classId();
    return ids;
  }
};

TEST_F(NodeTest, InsertionByIndexAndByWeight) {
  TestNode parent;
  TestNode* a = Child(parent, "a");
  Child(parent, "b");
  // Index 0 puts c in front: a,b becomes c,a,b, and d at index 7 then lands at the end.
  Child(parent, "c", 0, 0);
  Child(parent, "d", 0, 7);  // past the end appends
  EXPECT_EQ(Ids(parent), QStringList({"c", "a", "b", "d"}));
  EXPECT_EQ(a->parent(), &parent);
  EXPECT_EQ(a->added, 1);
  // A count of 1 shows that the helper's own reference was released and only the parent's remains.
  EXPECT_EQ(a->RefCount(), 1);

  TestNode sorted;
  sorted.setSortByWeight(true);
  Child(sorted, "5first", 5);
  Child(sorted, "1", 1, 0);
  // Trace: 5first alone; weight 1 sorts before 5, giving 1,5first; 5second ties with 5first and
  // goes in front of it.
  Child(sorted, "5second", 5, 0);  // the index is ignored; equal weights go in front
  EXPECT_EQ(Ids(sorted), QStringList({"1", "5second", "5first"}));

  LogCapture log;
  // A null node is refused with 1005, and that code appears in the captured log.
  EXPECT_EQ(parent.insertNodeAtIndex(nullptr, 0), 1005);
  EXPECT_NE(log.All().find("Event (1005)"), std::string::npos);
}

TEST_F(NodeTest, RemovingAndFinding) {
  TestNode parent;
  TestNode* a = Child(parent, "a");
  TestNode* b = Child(parent, "b");
  // Without this extra reference, a would be destroyed when the parent lets it go; after removal
  // the count of 1 is this one.
  const CoreRef<TestNode> keep(a);  // keeps it alive to look at it after removal
  EXPECT_EQ(parent.indexOfNode(b), 1);
  EXPECT_EQ(parent.nodeWithClassID(QStringLiteral("b")), b);
  EXPECT_EQ(parent.nodeWithClassID(QStringLiteral("B")), nullptr);
  EXPECT_EQ(parent.removeNode(a), 0);
  EXPECT_EQ(a->removed, 1);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(a->RefCount(), 1);
  EXPECT_EQ(parent.removeNode(a), 0);  // not a child: nothing changes
  EXPECT_EQ(parent.indexOfNode(a), 1);

  LogCapture log;
  // Index 5 is out of range for a single child, so the call returns 1006 and logs it.
  EXPECT_EQ(parent.removeNodeAtIndex(5), 1006);
  EXPECT_EQ(parent.nodeAtIndex(-1), nullptr);
  EXPECT_EQ(parent.removeNode(nullptr), 1005);
  EXPECT_NE(log.All().find("Event (1006)"), std::string::npos);
  EXPECT_EQ(parent.lastChild(), b);
  // Clearing drops the parent's references; a stays alive only through keep.
  EXPECT_EQ(parent.removeAllChildren(), 0);
  EXPECT_EQ(parent.childCount(), 0);
  EXPECT_EQ(parent.lastChild(), nullptr);
}

TEST_F(NodeTest, MovingAndReversing) {
  // In each case the moved child lands in front of the child that was at to. For example, 0→2 puts
  // A before C, giving B,A,C,D. A to past the end (10) or negative (-1) sends the child to the
  // end, and from equal to to changes nothing.
  struct Case {
    int from;
    int to;
    QStringList expected;
  } cases[] = {{0, 2, {"B", "A", "C", "D"}}, {3, 1, {"A", "D", "B", "C"}}, {1, 10, {"A", "C", "D", "B"}},
               {2, -1, {"A", "B", "D", "C"}}, {1, 1, {"A", "B", "C", "D"}}};
  for (const Case& c : cases) {
    TestNode parent;
    for (const char* id : {"A", "B", "C", "D"}) Child(parent, id);
    EXPECT_EQ(parent.moveChild(c.from, c.to), 0);
    EXPECT_EQ(Ids(parent), c.expected) << c.from << " -> " << c.to;
  }
  TestNode parent;
  for (const char* id : {"A", "B", "C"}) Child(parent, id);
  // With three children, from index 3 is out of range and gives 1005, leaving the order unchanged
  // for the reverse below.
  EXPECT_EQ(parent.moveChild(3, 0), 1005);
  EXPECT_EQ(parent.reverseChildren(), 0);
  EXPECT_EQ(Ids(parent), QStringList({"C", "B", "A"}));
}

TEST_F(NodeTest, EnablingTellsTheParentFirst) {
  TestNode parent;
  TestNode* child = Child(parent, "x");
  child->setEnabled(false);
  EXPECT_EQ(parent.changed, child);
  EXPECT_TRUE(parent.changedSawEnabled);  // called before the flag changes
  EXPECT_FALSE(child->enabled());
  parent.changed = nullptr;
  // Setting the same value again sends no notification to the parent.
  child->setEnabled(false);
  EXPECT_EQ(parent.changed, nullptr);
}

TEST_F(NodeTest, JsonRoundTrip) {
  TestNode root;
  root.setClassId(QStringLiteral("TestNode"));
  root.setWeight(3);
  root.setSortByWeight(true);
  TestNode* first = Child(root, "TestNode", 1);
  first->setEnabled(false);
  Child(*first, "OtherNode", 2);
  Child(root, "TestNode", 9);

  QJsonObject info;
  // Serializes the whole subtree, including the disabled flag, the weights and the nested
  // OtherNode, into info.
  ASSERT_EQ(root.createInfo(nullptr, info), 0);
  TestNode back;
  ASSERT_EQ(back.loadInfo(nullptr, info), 0);
  EXPECT_EQ(back.classId(), root.classId());
  EXPECT_EQ(back.weight(), 3);
  EXPECT_TRUE(back.sortByWeight());
  ASSERT_EQ(back.childCount(), 2);
  EXPECT_FALSE(back.nodeAtIndex(0)->enabled());
  EXPECT_EQ(back.nodeAtIndex(1)->weight(), 9);
  ASSERT_EQ(back.nodeAtIndex(0)->childCount(), 1);
  // The grandchild comes back as OtherNode because its type id is looked up in the registry.
  EXPECT_EQ(back.nodeAtIndex(0)->nodeAtIndex(0)->typeId(), QStringLiteral("OtherNode"));
  QJsonObject again;
  ASSERT_EQ(back.createInfo(nullptr, again), 0);
  // Writing the loaded tree gives exactly the first JSON, so the round trip loses nothing.
  EXPECT_EQ(again, info);
}

TEST_F(NodeTest, LoadingFailuresAndFallbacks) {
  TestNode parent;
  Child(parent, "keep");
  LogCapture log;
  // An object holding only a weight is refused with 1006 before anything changes.
  EXPECT_EQ(parent.loadInfo(nullptr, QJsonObject{{"weight", 1}}), 1006);
  EXPECT_EQ(parent.childCount(), 1);  // nothing touched

  // An unregistered class id takes the parent's child type; numbers count as flags.
  parent.setChildTypeId(QStringLiteral("OtherNode"));
  const QJsonObject info{{"class_id", "p"},
                         {"enabled", 0},
                         {"sort_by_weight", 2},
                         {"children", QJsonArray{QJsonObject{{"class_id", "Unknown"}},
                                                 QJsonObject{{"class_id", "skip"}},
                                                 QJsonObject{{"class_id", "TestNode"}}}}};
  SkipDelegate delegate;
  // Trace: Unknown is not registered and becomes an OtherNode, the delegate refuses skip, and
  // TestNode is built as registered. The one child added earlier by Child is gone, since only two
  // remain.
  ASSERT_EQ(parent.loadInfo(&delegate, info), 0);
  EXPECT_FALSE(parent.enabled());
  EXPECT_TRUE(parent.sortByWeight());
  ASSERT_EQ(parent.childCount(), 2);
  // Sorted by weight (all 0), so each child went in front of the ones before it.
  EXPECT_EQ(parent.nodeAtIndex(0)->typeId(), QStringLiteral("TestNode"));
  EXPECT_EQ(parent.nodeAtIndex(1)->typeId(), QStringLiteral("OtherNode"));

  VelmNode* out = nullptr;
  // With no type id and an unregistered class id, the call returns 1002 and leaves out null.
  EXPECT_EQ(VelmNode::createNodeWithInfo(QString(), nullptr, QJsonObject{{"class_id", "Nope"}}, out), 1002);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(VelmNode::createInstance(QStringLiteral("Nope")), nullptr);

  CFRef<CFDataRef> bad = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("{x"), 2));
  // The two bytes are not valid JSON, so creation fails with 1005.
  EXPECT_EQ(VelmNode::createNodeWithData(QStringLiteral("TestNode"), bad, out), 1005);
  const QByteArray json = QJsonDocument(QJsonObject{{"class_id", "TestNode"}, {"weight", 4}}).toJson();
  CFRef<CFDataRef> good = CFRef<CFDataRef>::Adopt(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(json.constData()), json.size()));
  // The type id is empty here, yet the class id TestNode is enough for the node to be created.
  ASSERT_EQ(VelmNode::createNodeWithData(QString(), good, out), 0);
  // The created node arrives with one reference, which Adopt takes over without adding another.
  CoreRef<VelmNode> made = CoreRef<VelmNode>::Adopt(out);
  EXPECT_EQ(made->weight(), 4);
  EXPECT_EQ(made->RefCount(), 1);
}

}  // namespace
