#include "app/chart_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include "app/chart_widget.h"
#include "app/qt_conversions.h"
#include "chart/legend.h"
#include "core/number_text.h"

namespace {

ChartAccessibilityListener listener = nullptr;

// Hands event to the screen reader's bridge, and to the listener.
void Tell(QAccessibleEvent& event) {
  if (listener != nullptr) listener(&event);
  QAccessible::updateAccessibility(&event);
}

std::string Count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Range(const AxisRange& range, AxisScale scale, char separator) {
  return (IsLog(scale) ? "logarithmic, " : "") + NumberToText(range.min, separator) + " to " +
         NumberToText(range.max, separator);
}

std::string Axes(const ChartView& ranges, AxisScales scales, char separator, bool first = false) {
  return (first ? "Bottom axis " : "bottom axis ") + Range(ranges.x, scales.x, separator) + ", left axis " +
         Range(ranges.y, scales.y, separator);
}

// The row's text without the blank that spaces a point's row from the frame.
QString RowName(const LegendRow& row) { return ToQString(row.text).trimmed(); }

// Only a legend of several series reacts to a click.
bool Toggles(TChartWidget& chart, const LegendRow& row) {
  return row.series >= 0 && chart.Chart().SeriesCount() >= 2;
}

// One row of a chart's legend. Reads the row afresh at each question, so
// that it stays right while the chart changes; a row of a legend of several
// series hides or shows its curve, as a click on it does.
class TLegendRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  TLegendRowAccessible(TChartWidget* chart, int index) : chart_(chart), index_(index) {}

  bool isValid() const override { return Row() != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return chart_ ? chart_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(chart_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QString text(QAccessible::Text t) const override {
    const LegendRow* row = Row();
    return row != nullptr && t == QAccessible::Name ? RowName(*row) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const LegendRow* row = Row();
    if (row == nullptr) return {};
    const QRect local(QPoint(row->symbol.left, row->textBox.top), QPoint(row->textBox.right, row->textBox.bottom));
    return QRect(chart_->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    const LegendRow* row = Row();
    if (row == nullptr) {
      s.invalid = true;
      return s;
    }
    if (Toggles(*row)) {
      s.checkable = true;
      s.checked = !row->hidden;
    }
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    const LegendRow* row = Row();
    if (type == QAccessible::ActionInterface && row != nullptr && Toggles(*row)) {
      return static_cast<QAccessibleActionInterface*>(this);
    }
    return nullptr;
  }

  QStringList actionNames() const override { return {toggleAction()}; }
  void doAction(const QString& name) override {
    const LegendRow* row = Row();
    if (name != toggleAction() || row == nullptr || !Toggles(*row)) return;
    chart_->SetSeriesHidden(row->series, !row->hidden);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  bool Toggles(const LegendRow& row) const { return ::Toggles(*chart_, row); }
  const LegendRow* Row() const {
    if (!chart_) return nullptr;
    const ChartLayout& layout = chart_->Layout();
    if (!layout.legend || index_ >= static_cast<int>(layout.legendRows.size())) return nullptr;
    return &layout.legendRows[index_];
  }

  QPointer<TChartWidget> chart_;
  int index_;
};

// A chart: named by its accessible name (the form gives "Left chart" and
// "Right chart", where the user sees them, as the manual calls them; a
// component's own name means nothing to a listener) or else its object's
// name, described by what it shows, with one child per legend row shown.
class TChartAccessible : public QAccessibleWidget {
 public:
  explicit TChartAccessible(TChartWidget* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}
  ~TChartAccessible() override {
    for (QAccessible::Id id : rows_) {
      if (QAccessible::accessibleInterface(id) != nullptr) QAccessible::deleteAccessibleInterface(id);
    }
  }

  TChartWidget* Chart() const { return static_cast<TChartWidget*>(widget()); }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return widget()->accessibleName().isEmpty() ? widget()->objectName() : widget()->accessibleName();
      case QAccessible::Description: return Description();
      default: return QAccessibleWidget::text(t);
    }
  }

  int childCount() const override { return RowCount(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= RowCount()) return nullptr;
    auto* self = const_cast<TChartAccessible*>(this);
    while (static_cast<int>(self->rows_.size()) <= index) {
      self->rows_.push_back(QAccessible::registerAccessibleInterface(
          new TLegendRowAccessible(Chart(), static_cast<int>(rows_.size()))));
    }
    return QAccessible::accessibleInterface(rows_[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < static_cast<int>(rows_.size()) && i < RowCount(); ++i) {
      if (QAccessible::accessibleInterface(rows_[i]) == child) return i;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < RowCount(); ++i) {
      QAccessibleInterface* row = child(i);
      if (row->rect().contains(x, y)) return row;
    }
    return nullptr;
  }

  // Tells what differs from what was told last.
  void Refresh() {
    const Told now = Snapshot();
    if (now.description != told_.description) {
      QAccessibleEvent event(this, QAccessible::DescriptionChanged);
      Tell(event);
    }
    if (now.rows.size() != told_.rows.size()) {
      QAccessibleEvent event(this, QAccessible::ObjectReorder);
      Tell(event);
    }
    for (std::size_t i = 0; i < now.rows.size() && i < told_.rows.size(); ++i) {
      const Row &was = told_.rows[i], &is = now.rows[i];
      QAccessibleInterface* row = child(static_cast<int>(i));
      if (is.name != was.name) {
        QAccessibleEvent event(row, QAccessible::NameChanged);
        Tell(event);
      }
      if (is.checkable != was.checkable || is.checked != was.checked) {
        QAccessible::State changed;
        changed.checkable = is.checkable != was.checkable;
        changed.checked = is.checked != was.checked;
        QAccessibleStateChangeEvent event(row, changed);
        Tell(event);
      }
    }
    told_ = now;
  }

 private:
  int RowCount() const {
    const ChartLayout& layout = Chart()->Layout();
    return layout.legend ? static_cast<int>(layout.legendRows.size()) : 0;
  }
  QString Description() const {
    TChartWidget* chart = Chart();
    const ChartPoints points = chart->Points();
    const ChartViewState& state = chart->ViewState();
    return ToQString(DescribeChart(chart->Chart(), state.All(points), state.View(), state.Hidden(), state.Scales(),
                                   DecimalSeparator()));
  }

  std::vector<QAccessible::Id> rows_;  // registered with the toolkit, which owns them
  struct Row {
    QString name;
    bool checkable = false, checked = false;
  };
  struct Told {
    QString description;
    std::vector<Row> rows;
  };
  // What the chart shows now, as its interface and its rows' tell it.
  Told Snapshot() const {
    Told now{Description(), {}};
    // A chart with no row to list has no legend whatever its size: its
    // layout, whose text measures load the fonts, can wait for its first
    // paint. The toolkit makes this object before the window appears, as
    // the form names the chart and shows it.
    if (LegendRows(Chart()->Chart(), 1, DecimalSeparator()).empty()) return now;
    const ChartLayout& layout = Chart()->Layout();
    if (layout.legend) {
      for (const LegendRow& row : layout.legendRows) {
        const bool toggles = Toggles(*Chart(), row);
        now.rows.push_back({RowName(row), toggles, toggles && !row.hidden});
      }
    }
    return now;
  }
  Told told_ = Snapshot();  // what a reader that asked since was told
};

QAccessibleInterface* MakeChartAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("TChartWidget") && object != nullptr && object->isWidgetType()) {
    return new TChartAccessible(static_cast<TChartWidget*>(object));
  }
  return nullptr;
}

}  // namespace

std::string DescribeChart(const TChart& chart, const PointRanges& all, const std::optional<ChartView>& view,
                          const std::vector<bool>& hidden, AxisScales scales, char separator) {
  int curves = 0, shownCurves = 0, shownPoints = 0;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const int count = chart.Series(s).Count();
    if (count == 0) continue;
    ++curves;
    if (s < static_cast<int>(hidden.size()) && hidden[s]) continue;
    ++shownCurves;
    shownPoints += count;
  }
  std::string text = chart.Title.empty() ? std::string() : chart.Title + ". ";
  if (curves == 0) {
    text += "No curves";
  } else {
    text += shownCurves == curves ? Count(curves, "curve", "curves")
                                  : std::to_string(shownCurves) + " of " + Count(curves, "curve", "curves") + " shown";
    text += ", " + Count(shownPoints, "point", "points");
  }
  const ChartView everything{all.x, all.y};
  if (view) {
    text += ". Zoomed in: " + Axes(*view, scales, separator) + "; all points: " + Axes(everything, scales, separator) +
            ".";
  } else {
    text += ". " + Axes(everything, scales, separator, true) + ".";
  }
  return text;
}

void InstallChartAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(MakeChartAccessible);
    return true;
  }();
  (void)installed;
}

void ListenToChartAccessibility(ChartAccessibilityListener to) { listener = to; }

void ChartShownChanged(TChartWidget* chart) {
  if (!QAccessible::isActive() && listener == nullptr) return;
  if (auto* accessible = dynamic_cast<TChartAccessible*>(QAccessible::queryAccessibleInterface(chart))) {
    accessible->Refresh();
  }
}
