// The natural-order proxy: string lists, combo boxes and list, tree and table views sorted
// case-insensitively with numbers by value, dynamic sorting under a combo box, and giving a
// combo box its model back.
#include "KestoSortFilterProxyModel.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListView>
#include <QPointer>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QTreeView>

#include <functional>

#include "WidgetsTestApp.h"

namespace {

// Each test calls VelmWidgetsTest::App() first, because the later tests build combo boxes and
// views.
class KestoSortFilterProxyModelTest : public ::testing::Test {
 protected:
  void SetUp() override { VelmWidgetsTest::App(); }
};

// Collects the display text of column 0 for the top-level rows in row order, so a proxy and its
// source can each be compared with a list.
QStringList Column(const QAbstractItemModel* model) {
  QStringList texts;
  for (int row = 0; row < model->rowCount(); ++row) texts.append(model->index(row, 0).data().toString());
  return texts;
}

// The entries mix case and end in numbers of different lengths, so a plain text sort would put
// "x10" before "x2" and the capitalised entries first.
const QStringList kUnsorted = {"x10", "Banana", "x2", "apple", "X1", "banana 3", "Banana 20"};
// Case is ignored and numbers compare by value: "x2" comes before "x10", "banana 3" before "Banana
// 20", and "Banana" comes first as the shorter prefix.
const QStringList kSorted = {"apple", "Banana", "banana 3", "Banana 20", "X1", "x2", "x10"};

// The static member and the free function VelmWidgetsSortStringList must give the same result for
// every case, including an empty list and a single empty string.
TEST_F(KestoSortFilterProxyModelTest, StringListsSortNaturallyAndIgnoreCase) {
  const struct {
    QStringList input;
    QStringList expected;
  } cases[] = {
      {{"x10", "x2"}, {"x2", "x10"}},
      {kUnsorted, kSorted},
      {{"b", "B", "a", "A"}, {"a", "A", "b", "B"}},  // equal texts keep their order
      {{"Img 100.jpg", "img 9.jpg", "IMG 10.jpg"}, {"img 9.jpg", "IMG 10.jpg", "Img 100.jpg"}},
      {{}, {}},
      {{""}, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.join(QLatin1Char(',')).toStdString());
    QStringList list = c.input;
    // Sorts the list in place; the untouched input is copied again for the second function.
    KestoSortFilterProxyModel::sortStringList(list);
    EXPECT_EQ(list, c.expected);
    QStringList flat = c.input;
    VelmWidgetsSortStringList(flat);
    EXPECT_EQ(flat, c.expected);
  }
}

TEST_F(KestoSortFilterProxyModelTest, ProxyFiltersIgnoringCaseAndSortsLocaleAware) {
  KestoSortFilterProxyModel proxy;
  EXPECT_TRUE(proxy.isSortLocaleAware());
  EXPECT_EQ(proxy.filterCaseSensitivity(), Qt::CaseInsensitive);
  QStringListModel source(kUnsorted);
  proxy.setSourceModel(&source);
  // The fixed filter matches in any case, so exactly the three entries containing "banana" remain.
  proxy.setFilterFixedString(QStringLiteral("BANANA"));
  proxy.sort(0, Qt::DescendingOrder);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments;
  // descending order reverses the natural order.
  EXPECT_EQ(Column(&proxy), (QStringList{"Banana 20", "banana 3", "Banana"}));
}

TEST_F(KestoSortFilterProxyModelTest, ViewsAndComboBoxesShowTheirModelSorted) {
  // Each call makes a new model owned by the given widget, with rows in kUnsorted order.
  const auto model = [](QObject* parent) {
    auto* items = new QStandardItemModel(parent);
    for (const QString& text : kUnsorted) items->appendRow(new QStandardItem(text));
    return items;
  };
  QComboBox combo;
  QListView list;
  QTreeView tree;
  QTableView table;
  // The same ownership and order checks run for each widget type, through std::function hooks that
  // set the model, sort, and read back the shown model.
  const struct {
    const char* name;
    QObject* owner;
    std::function<void(QAbstractItemModel*)> give;
    std::function<void()> sort;
    std::function<QAbstractItemModel*()> shown;
  } cases[] = {
      {"combo box", &combo, [&](QAbstractItemModel* m) { combo.setModel(m); },
       [&] { KestoSortFilterProxyModel::setModelAndSort(&combo); }, [&] { return combo.model(); }},
      {"list view", &list, [&](QAbstractItemModel* m) { list.setModel(m); },
       [&] { KestoSortFilterProxyModel::setModelAndSort(&list); }, [&] { return list.model(); }},
      {"tree view", &tree, [&](QAbstractItemModel* m) { tree.setModel(m); },
       [&] { KestoSortFilterProxyModel::setModelAndSort(&tree); }, [&] { return tree.model(); }},
      {"table view", &table, [&](QAbstractItemModel* m) { table.setModel(m); },
       [&] { KestoSortFilterProxyModel::setModelAndSort(&table); }, [&] { return table.model(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QAbstractItemModel* source = model(c.owner);
    c.give(source);
    c.sort();
    auto* proxy = qobject_cast<KestoSortFilterProxyModel*>(c.shown());
    ASSERT_NE(proxy, nullptr);
    // After setModelAndSort the widget owns the proxy and the proxy owns the source, so the source
    // is deleted along with the proxy.
    EXPECT_EQ(proxy->parent(), c.owner);
    EXPECT_EQ(proxy->sourceModel(), source);
    EXPECT_EQ(source->parent(), proxy);
    EXPECT_EQ(proxy->sortColumn(), 0);
    EXPECT_EQ(proxy->sortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(Column(proxy), kSorted);
    EXPECT_EQ(Column(source), kUnsorted);  // the source keeps its own order
  }
  // The combo box's proxy keeps sorting as its source changes.
  auto* items = qobject_cast<QStandardItemModel*>(qobject_cast<QSortFilterProxyModel*>(combo.model())->sourceModel());
  items->appendRow(new QStandardItem(QStringLiteral("x3")));
  items->item(0)->setText(QStringLiteral("Avocado"));  // was "x10"
  // The rename and the appended row are re-sorted at once: "Avocado" moves to index 1 after
  // "apple", and "x3" goes last after "x2", since "x10" no longer exists.
  EXPECT_EQ(combo.itemText(0), QStringLiteral("apple"));
  EXPECT_EQ(combo.itemText(1), QStringLiteral("Avocado"));
  EXPECT_EQ(combo.itemText(combo.count() - 1), QStringLiteral("x3"));
}

TEST_F(KestoSortFilterProxyModelTest, DetachingGivesTheComboBoxItsModelBack) {
  QComboBox combo;
  combo.addItems(kUnsorted);
  // QPointer turns null if its model is deleted, which lets the test check later which model
  // survived.
  QPointer<QAbstractItemModel> original = combo.model();
  KestoSortFilterProxyModel::setModelAndSort(&combo);
  QPointer<QAbstractItemModel> proxy = combo.model();
  ASSERT_NE(proxy.data(), original.data());
  EXPECT_EQ(combo.itemText(0), QStringLiteral("apple"));

  // Detaching puts the original model back, reparents it to the combo box, and the items return to
  // source order, with "x10" first.
  KestoSortFilterProxyModel::detachSortFilterProxyModel(&combo);
  EXPECT_EQ(combo.model(), original.data());
  EXPECT_EQ(original->parent(), &combo);
  EXPECT_EQ(Column(&*original), kUnsorted);
  EXPECT_EQ(combo.itemText(0), QStringLiteral("x10"));
  // Deferred deletions are processed here, so a proxy removed with deleteLater is gone before the
  // null check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(proxy.isNull());  // not used again
  EXPECT_FALSE(original.isNull());

  // Without a proxy nothing changes; a proxy owned elsewhere is left to its owner.
  KestoSortFilterProxyModel::detachSortFilterProxyModel(&combo);
  EXPECT_EQ(combo.model(), original.data());
  QObject owner;
  original->setParent(&owner);
  auto* foreign = new QSortFilterProxyModel(&owner);
  foreign->setSourceModel(original);
  combo.setModel(foreign);
  // A plain QSortFilterProxyModel owned elsewhere is still replaced by its source, but neither the
  // proxy's parent nor the source's parent is changed.
  KestoSortFilterProxyModel::detachSortFilterProxyModel(&combo);
  EXPECT_EQ(combo.model(), original.data());
  EXPECT_EQ(foreign->parent(), &owner);
  EXPECT_EQ(original->parent(), &owner);
}

}  // namespace
