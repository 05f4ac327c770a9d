// The peer the tree is measured against: Qt's tree view over its standard item model, in the shape of
// user_shape_bench.cpp. The view is a window shown on the screen (offscreen: QT_QPA_PLATFORM=offscreen
// paints into memory), a top item "root" open at the top with parents of 99 children below it, and
// one turn of the event loop after each batch of changes paints what they touched. Items and positions come
// from the same generator and seed as there, so both make the same changes.
//
// Prints one line per figure, named as the Google Benchmark figures are, with the time per change in
// microseconds of processor time (per change of a batch); and the heap the model and the view hold per item.
// user_shape_compare.py runs both and prints them side by side.
//   QT_QPA_PLATFORM=offscreen ./build/bin/qt-reference-bench [items ...]
#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <malloc.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The process's processor time, as Google Benchmark counts it: steadier than the wall clock on a
// machine shared with other work.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<Clock>;
  static constexpr bool is_steady = true;
  static time_point now() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return time_point(duration(static_cast<rep>(ts.tv_sec) * 1000000000 + ts.tv_nsec));
  }
};
constexpr unsigned kSeed = 16;
constexpr int kChildren = 99;
constexpr int kBatch = 100;  // changes between two turns of the event loop
constexpr double kMinSeconds = 0.1;
constexpr long kUndoneBatches = 20;  // batches of insertions or deletions, as in user_shape_bench.cpp

size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void pump() {
  QApplication::processEvents();
}

// Runs `step` (which returns the time it wants counted, of `per_step` changes) until a tenth of a
// second has been counted, and prints the mean per change in microseconds.
void figure(const std::string& name, int per_step, const std::function<double()>& step,
            long max_runs = 1L << 30) {
  double counted = 0;
  long runs = 0;
  const auto start = Clock::now();
  while (counted < kMinSeconds && runs < max_runs &&
         std::chrono::duration<double>(Clock::now() - start).count() < 20 * kMinSeconds) {
    counted += step();
    ++runs;
  }
  std::printf("%s\t%.3f\tus\n", name.c_str(), counted / static_cast<double>(runs * per_step) * 1e6);
  std::fflush(stdout);
}

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Shape {
  QStandardItemModel model;
  QTreeView view;
  QStandardItem* top = nullptr;
  std::vector<QStandardItem*> parents;
  int items = 0;

  Shape() {
    view.setModel(&model);
    view.setWindowTitle(QStringLiteral("user shape"));
    view.resize(400, 600);
    view.show();
    pump();
  }

  // The items below an open top item; the view painted.
  void fill(int n) {
    parents.clear();
    items = n;
    top = new QStandardItem(QStringLiteral("root"));
    model.invisibleRootItem()->appendRow(top);
    for (int made = 0; made < n;) {
      auto* parent = new QStandardItem(QStringLiteral("parent"));
      top->appendRow(parent);
      parents.push_back(parent);
      ++made;
      for (int c = 0; c < kChildren && made < n; ++c, ++made)
        parent->appendRow(new QStandardItem(QStringLiteral("child item")));
    }
    view.expand(top->index());
    pump();
  }
  void clear() {
    model.removeRow(0);
    parents.clear();
    top = nullptr;
    pump();
  }
  void open_parents(bool open) {
    for (QStandardItem* p : parents) view.setExpanded(p->index(), open);
    view.scrollToTop();
    pump();
  }

  QStandardItem* random_parent(std::mt19937& random) {
    return parents[std::uniform_int_distribution<size_t>(0, parents.size() - 1)(random)];
  }
  QStandardItem* random_node(std::mt19937& random) {
    QStandardItem* p = random_parent(random);
    const int k = std::uniform_int_distribution<int>(0, p->rowCount())(random);
    return k == 0 ? p : p->child(k - 1);
  }
};

std::string name_of(const char* figure, int n, int open = -1) {
  std::string s = std::string("UserShape/") + figure + "/" + std::to_string(n);
  if (open >= 0) s += "/" + std::to_string(open);
  return s;
}

void walk_from(const QAbstractItemModel& model, const QModelIndex& parent, size_t& count) {
  const int rows = model.rowCount(parent);
  for (int r = 0; r < rows; ++r) {
    const QModelIndex child = model.index(r, 0, parent);
    ++count;
    walk_from(model, child, count);
  }
}

// The items open in the view, found by walking every item that has children.
void save_open(const QStandardItemModel& model, const QTreeView& view, const QModelIndex& parent,
               std::vector<QPersistentModelIndex>& open) {
  const int rows = model.rowCount(parent);
  for (int r = 0; r < rows; ++r) {
    const QModelIndex child = model.index(r, 0, parent);
    if (!model.hasChildren(child)) continue;
    if (view.isExpanded(child)) open.emplace_back(child);
    save_open(model, view, child, open);
  }
}

void run(Shape& s, int n) {
  // Fill, warm: the first fill of this size is not counted.
  const size_t before = heap_in_use();
  s.fill(n);
  const double bytes = static_cast<double>(heap_in_use() - before) / (n + 1);
  figure(name_of("fill", n), 1, [&] {
    s.clear();
    const auto start = Clock::now();
    s.fill(n);
    return since(start);
  });
  std::printf("%s\t%.1f\tbytes_per_item\n", name_of("memory", n).c_str(), bytes);

  figure(name_of("walk", n), 1, [&] {
    const auto start = Clock::now();
    size_t count = 0;
    walk_from(s.model, QModelIndex(), count);
    const double t = since(start);
    if (count != static_cast<size_t>(n) + 1) std::abort();
    return t;
  });

  {
    std::mt19937 random(kSeed);
    const int row_height = std::max(1, s.view.sizeHintForRow(0));
    const int rows =
        std::min<int>(s.view.viewport()->height() / row_height - 1, static_cast<int>(s.parents.size()));
    std::uniform_int_distribution<int> pick(0, std::max(0, rows - 1));
    const QString names[2] = {QStringLiteral("renamed parent"), QStringLiteral("parent")};
    int i = 0;
    figure(name_of("change_on_screen", n), 1, [&] {
      const auto start = Clock::now();
      s.parents[static_cast<size_t>(pick(random))]->setText(names[i++ & 1]);
      pump();
      return since(start);
    });
  }

  for (int open : {0, 1}) {
    s.open_parents(open != 0);
    {
      std::mt19937 random(kSeed);
      const QString names[2] = {QStringLiteral("renamed item"), QStringLiteral("child item")};
      int i = 0;
      figure(name_of("rename", n, open), kBatch, [&] {
        const auto start = Clock::now();
        for (int k = 0; k < kBatch; ++k) s.random_node(random)->setText(names[i++ & 1]);
        pump();
        return since(start);
      });
    }
    {
      std::mt19937 random(kSeed);
      std::vector<std::pair<QStandardItem*, int>> made;
      figure(
          name_of("insert_leaf", n, open), kBatch,
          [&] {
            const auto start = Clock::now();
            for (int k = 0; k < kBatch; ++k) {
              QStandardItem* parent = s.random_parent(random);
              const int at = std::uniform_int_distribution<int>(0, parent->rowCount())(random);
              parent->insertRow(at, new QStandardItem(QStringLiteral("new leaf")));
              made.emplace_back(parent, at);
            }
            pump();
            const double t = since(start);
            for (auto k = made.rbegin(); k != made.rend(); ++k) k->first->removeRow(k->second);
            made.clear();
            pump();
            return t;
          },
          kUndoneBatches);
    }
    {
      std::mt19937 random(kSeed);
      std::vector<std::pair<QStandardItem*, int>> removed;
      figure(
          name_of("remove_leaf", n, open), kBatch,
          [&] {
            const auto start = Clock::now();
            for (int k = 0; k < kBatch; ++k) {
              QStandardItem* parent = s.random_parent(random);
              const int at = std::uniform_int_distribution<int>(0, parent->rowCount() - 1)(random);
              parent->removeRow(at);
              removed.emplace_back(parent, at);
            }
            pump();
            const double t = since(start);
            for (auto k = removed.rbegin(); k != removed.rend(); ++k)
              k->first->insertRow(k->second, new QStandardItem(QStringLiteral("child item")));
            removed.clear();
            pump();
            return t;
          },
          kUndoneBatches);
    }
  }

  // Every parent is open now: save the open items, reset the view, open them again, paint.
  figure(name_of("rebuild_keeping_open", n), 1, [&] {
    const auto start = Clock::now();
    std::vector<QPersistentModelIndex> open;
    save_open(s.model, s.view, QModelIndex(), open);
    s.view.reset();
    for (const QPersistentModelIndex& index : open) s.view.expand(index);
    pump();
    return since(start);
  });
  s.clear();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::vector<int> sizes;
  for (int k = 1; k < argc; ++k)
    if (int n = std::atoi(argv[k]); n > 0) sizes.push_back(n);
  if (sizes.empty()) sizes = {10000, 100000, 300000};
  auto shape = std::make_unique<Shape>();
  for (int n : sizes) run(*shape, n);
  return 0;
}
