// The program as its entry starts it, with one addition for timing the
// following of the table from outside: each paint of Chart2 writes a line
// "paint <steady-clock nanoseconds> <points of its first series>" on
// standard output, taken as the paint event arrives. Driven by
// scripts/follow-soak.sh, which turns the following on through the menu.
#include <QEvent>
#include <QObject>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/chart_widget.h"
#include "app/form1.h"
#include "app/run_program.h"

namespace {

class PaintClock : public QObject {
 public:
  explicit PaintClock(TChartWidget* chart) : QObject(chart), chart_(chart) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == chart_ && event->type() == QEvent::Paint) {
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      const TChart& chart = chart_->Chart();
      const int points = chart.SeriesCount() > 0 ? chart.Series(0).Count() : 0;
      std::string line = "paint ";
      char digits[24];
      const auto number = [&](auto value) {
        line.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
      };
      number(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
      line += ' ';
      number(points);
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fflush(stdout);
    }
    return false;
  }

 private:
  TChartWidget* chart_;
};

}  // namespace

int main(int argc, char* argv[]) {
  return RunProgram(argc > 0 ? argv[0] : nullptr, [](TForm1& form) {
    form.Chart2->installEventFilter(new PaintClock(form.Chart2));
  });
}
