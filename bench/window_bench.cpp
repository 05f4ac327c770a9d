// Presenting the virtual screen in the real window: the time of one frame that shows the whole
// 1,024 x 768 screen (every pixel damaged), and of one that shows a single tree row. Needs a display
// (run it under xvfb-run); prints milliseconds per frame.
#include <screen_window.h>
#include <standin_gdi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct Figures {
  double median, p95, mean;
};

Figures figures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double v : ms) sum += v;
  return Figures{ms[ms.size() / 2], ms[ms.size() * 95 / 100], sum / static_cast<double>(ms.size())};
}

// Draws over `area` in a new colour each time and shows the frame; the time of the showing alone.
Figures frames(standin::ScreenWindow& window, const RECT& area, int count) {
  HDC dc = standin::create_screen_dc(POINT{0, 0}, area);
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    HBRUSH brush = CreateSolidBrush(RGB(i * 7, 255 - i * 3, i * 11));
    RECT r{0, 0, area.right - area.left, area.bottom - area.top};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    const auto start = std::chrono::steady_clock::now();
    window.present();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  standin::delete_screen_dc(dc);
  return figures(ms);
}

}  // namespace

int main() {
  standin::set_screen_size(1024, 768);
  std::string error;
  standin::ScreenWindow::Options options;
  options.title = "wexui-window-bench";
  auto window = standin::ScreenWindow::open(options, &error);
  if (!window) {
    std::fprintf(stderr, "wexui-window-bench: %s\n", error.c_str());
    return 1;
  }
  frames(*window, RECT{0, 0, 1024, 768}, 20);  // warm-up: shared memory, caches
  const Figures full = frames(*window, RECT{0, 0, 1024, 768}, 300);
  const Figures row = frames(*window, RECT{40, 200, 560, 218}, 300);
  std::printf("full screen 1024x768: median %.3f ms, p95 %.3f ms, mean %.3f ms per frame (target < 5 ms)\n",
              full.median, full.p95, full.mean);
  std::printf("one tree row 520x18:  median %.3f ms, p95 %.3f ms, mean %.3f ms per frame\n", row.median,
              row.p95, row.mean);
  return 0;
}
