// The reference the fill is measured against: Qt's tree view over its standard item model, filled
// with the same shape (a top item holding 1,000 parents of 99 children, 100,000 items below it) while
// the view is shown. Prints the time of each of seven fills; the first is the cold one.
// Run offscreen: QT_QPA_PLATFORM=offscreen ./build/bin/qt-reference-bench
#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  for (int round = 0; round < 7; ++round) {
    QStandardItemModel model;
    QTreeView view;
    view.setModel(&model);
    view.resize(200, 200);
    view.show();
    app.processEvents();
    const auto start = std::chrono::steady_clock::now();
    auto* top = new QStandardItem(QStringLiteral("root"));
    model.invisibleRootItem()->appendRow(top);
    for (int made = 0; made < 100000;) {
      auto* parent = new QStandardItem(QStringLiteral("parent"));
      top->appendRow(parent);
      ++made;
      for (int c = 0; c < 99 && made < 100000; ++c, ++made) parent->appendRow(new QStandardItem(QStringLiteral("child item")));
    }
    app.processEvents();
    const auto end = std::chrono::steady_clock::now();
    std::printf("Qt fill 100000: %.1f ms\n", std::chrono::duration<double, std::milli>(end - start).count());
  }
  return 0;
}
