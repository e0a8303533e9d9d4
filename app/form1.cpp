#include "app/form1.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <cmath>
#include <exception>
#include <memory>

#include "app/chart_accessible.h"
#include "app/chart_painter.h"
#include "app/chart_widget.h"
#include "app/form_scaling.h"
#include "app/program.h"
#include "app/run_command.h"
#include "app/screen_resolution.h"
#include "app/table_watcher.h"
#include "core/column_table.h"
#include "core/number_text.h"
#include "core/sample_curves.h"
#include "core/series.h"
#include "core/table_file.h"

namespace {

// Where the outer frame stands and how large it is, in pixels of the screen.
constexpr QPoint kFormPosition(197, 106);
constexpr QSize kFormSize(961, 472);

// The screen at the stored place, where the window opens.
const QScreen* OpeningScreen() {
  const QScreen* screen = QGuiApplication::screenAt(kFormPosition);
  return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

// A font of pixels device pixels as the toolkit's font on screen, where one
// logical pixel is ratio device pixels.
void SetDevicePixelSize(QFont& font, int pixels, double ratio, const QScreen* screen) {
  const double logical = pixels / ratio;
  if (std::abs(logical - std::round(logical)) < 1e-9) {
    font.setPixelSize(static_cast<int>(std::lround(logical)));
  } else {
    // Only a point size can be a fraction of a pixel.
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : kDesignPixelsPerInch;
    font.setPointSizeF(logical * 72 / dpi);
  }
}

// The settings both charts share, and their design-time series.
void SetUpChart(TChart& chart, const char* name) {
  chart.View3D = false;
  chart.Title = "TChart";
  chart.BackWall.Brush.Color = clWhite;
  chart.BackWall.Brush.Style = bsClear;
  auto series = std::make_unique<TLineSeries>();
  series->Name = name;
  series->SeriesColor = clRed;
  series->ShowInLegend = false;
  series->Marks.Visible = false;
  series->Marks.ArrowLength = 8;
  series->Dark3D = false;
  series->Pointer.Visible = false;
  series->Pointer.Style = psRectangle;
  series->Pointer.InflateMargins = true;
  chart.AddSeries(std::move(series));
}

// "MS Sans Serif" where the system has it, otherwise its nearest sans serif.
QFont StandInFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace

int StandInTextHeight(int pixelsPerInch) {
  // Measured a hundred times the size, so that a screen of 100 pixels per
  // inch, whose font rounds to the same whole pixels as at 96, still grows
  // its children by 100 / 96; a QFontMetricsF height is a whole 64th.
  QFont font = StandInFont();
  font.setPixelSize(MeasuringFontPixels(pixelsPerInch));
  return static_cast<int>(std::lround(QFontMetricsF(font).height() * 64));
}

TForm1::TForm1(QWidget* parent) : TForm1(ScreenPixelsPerInch(OpeningScreen()), parent) {}

// Past a screen, as it is the stored layout itself: the window's settings
// and each child in creation order.
TForm1::TForm1(int pixelsPerInch, QWidget* parent) : QWidget(parent) {
  // The layout is worked out in pixels of the screen and only then put into
  // the toolkit's logical pixels, so that scaling happens once, by this
  // form's own rule, whichever way the screen's resolution was announced.
  const QScreen* screen = OpeningScreen();
  ratio_ = screen != nullptr && screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
  setWindowTitle(QStringLiteral("Form1"));
  QPalette face = palette();
  face.setColor(QPalette::Window, ToQColor(clBtnFace, face));
  setPalette(face);
  setAutoFillBackground(true);

  QFont font = StandInFont();
  const int fontPixels = ScaledFontPixels(pixelsPerInch);
  // The children grow as the text does from 96 pixels per inch to this
  // screen's resolution, measured in the font the system stands in with:
  // it need not be as high as the one the form was laid out in. At 96
  // pixels per inch the two heights are one: nothing is measured, since the
  // first measure loads the system's fonts, which the window can load after
  // it has appeared.
  const bool scaled = pixelsPerInch != kDesignPixelsPerInch;
  const int designTextHeight = scaled ? StandInTextHeight(kDesignPixelsPerInch) : 1;
  const int textHeight = scaled ? StandInTextHeight(pixelsPerInch) : designTextHeight;
  SetDevicePixelSize(font, fontPixels, ratio_, screen);
  setFont(font);

  // The children sit on a client of their own extent; the scroll area shows
  // scroll bars when the window is smaller than that.
  scroller_ = new QScrollArea(this);
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setWidgetResizable(true);
  scroller_->setFocusPolicy(Qt::NoFocus);
  auto* client = new QWidget;
  client->setAutoFillBackground(false);
  client_ = client;

  // Created in the tab order; the client's extent is that of its children.
  QRect extent;
  const auto place = [&](QWidget* child, const char* name, ChildBounds bounds) {
    const ChildBounds at = ToLogicalPixels(ScaledChild(bounds, textHeight, designTextHeight), ratio_);
    child->setObjectName(QString::fromLatin1(name));
    child->setGeometry(at.left, at.top, at.width, at.height);
    extent |= child->geometry();
  };
  const auto button = [&](const char* name, const char* text, ChildBounds bounds) {
    auto* b = new QPushButton(QString::fromLatin1(text), client);
    b->setAutoDefault(true);  // Return and keypad Enter press it, as Space does
    place(b, name, bounds);
    return b;
  };
  Button1 = button("Button1", "create", {20, 13, 124, 40});
  Button2 = button("Button2", "save", {171, 13, 124, 40});
  Button3 = button("Button3", "load", {306, 13, 124, 40});
  Chart1 = new TChartWidget(client);
  place(Chart1, "Chart1", {20, 65, 410, 293});
  Chart2 = new TChartWidget(client);
  place(Chart2, "Chart2", {452, 65, 410, 293});
  // What a screen reader calls them, as the user sees them.
  Chart1->setAccessibleName(QStringLiteral("Left chart"));
  Chart2->setAccessibleName(QStringLiteral("Right chart"));
  client->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
  scroller_->setWidget(client);

  // The design-time series Series1 and LineSeries1; the first "create" and
  // the first "load" destroy them.
  SetUpChart(Chart1->Chart(), "Series1");
  SetUpChart(Chart2->Chart(), "LineSeries1");

  ConnectParts();
  PlaceOuterFrame(QSize(0, 0));
}

// How the parts answer each other: the charts' link and readout, Chart2's
// following of the table file, the panes' keys and the buttons' commands.
void TForm1::ConnectParts() {
  // Each chart's views reach the other while the link is on; the charts take
  // the focus when clicked and are no Tab stops, so Tab runs through the
  // buttons in their creation order.
  for (TChartWidget* chart : {Chart1, Chart2}) {
    connect(chart, &TChartWidget::ViewChanged, this,
            [this, chart](const ViewChange& change) { Follow(chart, change); });
    connect(chart, &TChartWidget::LinkToggled, this, [this, chart](bool on) { SetLinked(chart, on); });
    connect(chart, &TChartWidget::ScalesChanged, this, [this, chart](AxisScales scales) { ShareXScale(chart, scales); });
    chart->installEventFilter(this);
  }
  // The cursor's x over either plot goes straight to the other chart, which
  // may still hear it while the form is taken apart.
  connect(Chart1, &TChartWidget::CursorMoved, Chart2, &TChartWidget::ShowLinkedCursor);
  connect(Chart2, &TChartWidget::CursorMoved, Chart1, &TChartWidget::ShowLinkedCursor);
  client_->installEventFilter(this);
  // Chart2 alone follows the table file, which only "load" reads into it.
  Chart2->SetFollowEntry(true);
  watcher_ = new TableWatcher(QString::fromStdString(TableFileName), this);
  connect(Chart2, &TChartWidget::FollowToggled, this, &TForm1::SetFollowing);
  connect(watcher_, &TableWatcher::Changed, this, &TForm1::FollowTable);

  // F6 and Shift+F6 go round the panes, as in other desktop programs: the
  // buttons as one (back to the one last focused), then each chart. Tab
  // stays within the buttons.
  for (QPushButton* b : {Button1, Button2, Button3}) b->installEventFilter(this);
  connect(new QShortcut(QKeySequence(Qt::Key_F6), this), &QShortcut::activated, this, [this] { MovePane(true); });
  connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this), &QShortcut::activated, this,
          [this] { MovePane(false); });

  connect(Button1, &QPushButton::clicked, this, [this] { Run(&TForm1::Button1Click); });
  connect(Button2, &QPushButton::clicked, this, [this] { Run(&TForm1::Button2Click); });
  connect(Button3, &QPushButton::clicked, this, [this] { Run(&TForm1::Button3Click); });
}

void TForm1::Button1Click() { CreateSampleCurves(Chart1->Chart()); }
void TForm1::Button2Click() { SaveTable(Chart1->Chart()); }
void TForm1::Button3Click() { LoadTable(Chart2->Chart()); }

void TForm1::Run(void (TForm1::*command)()) {
  // Marked before the command, painted after it: the charts show the state
  // in which it ended, also behind an error box.
  Chart1->update();
  Chart2->update();
  // The chart a command changes shows all its points and curves again, with
  // no views to go back to, also when the command fails halfway; a view
  // never outlives the points it was made on. Linked, both charts do.
  TChartWidget* changed = command == &TForm1::Button1Click   ? Chart1
                          : command == &TForm1::Button3Click ? Chart2
                                                             : nullptr;
  TChartWidget* also = changed != nullptr && changed->Linked() ? Other(changed) : nullptr;
  RunCommand(this, [this, command, changed, also] {
    struct ClearViews {
      TChartWidget* chart;
      TChartWidget* also;
      ~ClearViews() {
        if (chart != nullptr) chart->ClearViews();
        if (also != nullptr) also->ClearViews(false);
      }
    } reset{changed, also};
    (this->*command)();
    if (changed != nullptr) changed->Summarize();
  });
  // The reset of a linked chart shows the x range of both charts' points.
  LinkedPointsChanged(Chart1->ViewState(), Chart1->Points(), Chart2->ViewState(), Chart2->Points());
  // A load has read the file whole; the following goes on from the next
  // change, which reads it whole once more.
  if (command == &TForm1::Button3Click) follower_.Forget();
  ChartShownChanged(Chart1);
  ChartShownChanged(Chart2);
}

void TForm1::SetFollowing(bool on) {
  if (on == following_) return;
  following_ = on;
  Chart2->SetFollowChecked(on);
  if (!on) {
    watcher_->Stop();
    return;
  }
  follower_.Forget();
  watcher_->Start();
  FollowTable();
}

// Each look reads what changed: appended rows alone, or the file whole. The
// chart keeps its view where the user chose one; a linked chart follows a
// chart that shows every point as that range grows.
void TForm1::FollowTable() {
  if (!following_) return;
  const std::uint64_t before = Chart2->Chart().Revision();
  TableFollowChange change;
  std::exception_ptr failed;
  try {
    change = follower_.Update(Chart2->Chart(), DecimalSeparator());
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) SetFollowing(false);  // before the box, whose loop would look again
  if (failed || change.kind == TableFollowChange::kAppended || change.kind == TableFollowChange::kReread) {
    Chart2->PointsAdded(before, change.kind == TableFollowChange::kAppended ? &change.firstChanged : nullptr);
    LinkedPointsChanged(Chart1->ViewState(), Chart1->Points(), Chart2->ViewState(), Chart2->Points());
    const bool rescaled = KeepXScaleShared(Chart2);
    if (Chart2->Linked() && (!Chart2->View() || rescaled)) {
      Follow(Chart2, ViewChange{true, true, false, ViewRecord::none});
    }
  }
  ChartShownChanged(Chart1);
  ChartShownChanged(Chart2);
  if (failed) RunCommand(this, [&failed] { std::rethrow_exception(failed); });
}

void TForm1::MovePane(bool forward) {
  QWidget* focus = QApplication::focusWidget();
  const int pane = focus == Chart1                                               ? 1
                   : focus == Chart2                                             ? 2
                   : focus == Button1 || focus == Button2 || focus == Button3 ? 0
                                                                                  : -1;
  const int next = pane < 0 ? (forward ? 0 : 2) : (pane + (forward ? 1 : 2)) % 3;
  QWidget* to = next == 1 ? static_cast<QWidget*>(Chart1)
                : next == 2 ? static_cast<QWidget*>(Chart2)
                : lastButton_ != nullptr ? static_cast<QWidget*>(lastButton_)
                                         : static_cast<QWidget*>(Button1);
  to->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void TForm1::SetLinked(TChartWidget* from, bool linked) {
  TChartWidget* other = Other(from);
  const AxisScales fromScales = from->Scales();
  LinkXAxes(linked, from->ViewState(), from->Points(), other->ViewState(), other->Points());
  other->update();
  ChartShownChanged(other);
  // An x scale the other chart cannot take leaves both linear.
  if (!(from->Scales() == fromScales)) {
    from->update();
    ChartShownChanged(from);
  }
}

void TForm1::ShareXScale(TChartWidget* chosen, AxisScales scales) {
  TChartWidget* other = Other(chosen);
  // The other chart is asked with the chosen one's new scales, and its reset
  // then covers both charts' points on them.
  LinkedPointsChanged(Chart1->ViewState(), Chart1->Points(), Chart2->ViewState(), Chart2->Points());
  if (chosen->Linked() && other->HasPoints()) other->SetScales({scales.x, other->Scales().y});
  LinkedPointsChanged(Chart1->ViewState(), Chart1->Points(), Chart2->ViewState(), Chart2->Points());
}

bool TForm1::KeepXScaleShared(TChartWidget* changed) {
  TChartWidget* other = Other(changed);
  if (!changed->Linked() || !changed->HasPoints() || !other->HasPoints()) return false;
  const AxisScale x = other->Scales().x;
  if (changed->Scales().x == x) return false;
  if (!changed->SetScales({x, changed->Scales().y})) other->SetScales({AxisScale::linear, other->Scales().y});
  LinkedPointsChanged(Chart1->ViewState(), Chart1->Points(), Chart2->ViewState(), Chart2->Points());
  return true;
}

void TForm1::Follow(TChartWidget* leader, const ViewChange& change) {
  if (!leader->Linked()) return;
  TChartWidget* follower = Other(leader);
  if (FollowLinked(change, leader->ViewState(), leader->Points(), follower->ViewState(), follower->Points()).shown) {
    follower->update();
    ChartShownChanged(follower);
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Paint) {
    for (TChartWidget* chart : {Chart1, Chart2}) {
      if (!chart->hasFocus()) continue;
      // Two pixels in the highlight colour just outside the chart.
      QPainter painter(client_);
      QPen pen(palette().color(QPalette::Highlight), 2);
      pen.setJoinStyle(Qt::MiterJoin);
      painter.setPen(pen);
      painter.drawRect(QRectF(chart->geometry()).adjusted(-2, -2, 2, 2));
    }
  } else if ((watched == Chart1 || watched == Chart2) &&
             (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    const auto* chart = static_cast<QWidget*>(watched);
    client_->update(chart->geometry().adjusted(-4, -4, 4, 4));
  } else if (event->type() == QEvent::FocusIn && qobject_cast<QPushButton*>(watched) != nullptr) {
    lastButton_ = static_cast<QPushButton*>(watched);
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) {
    ReadDecimalSeparator();
    Chart1->update();
    Chart2->update();
    ChartShownChanged(Chart1);
    ChartShownChanged(Chart2);
  }
  QWidget::changeEvent(event);
}

bool TForm1::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
      scroller_->setGeometry(rect());
      break;
    case QEvent::Show:
      if (!shown_) {
        shown_ = true;
        QTimer::singleShot(0, this, &TForm1::FitOuterFrame);
      }
      break;
    default: break;
  }
  return QWidget::event(event);
}

void TForm1::FitOuterFrame() {
  // The frame's size is known only once a window manager has framed the
  // window, which it does in its own time; without one there is no frame and
  // the window's outer size is its size. So look a few times, then stop.
  const QSize frame = frameGeometry().size() - geometry().size();
  if (frame.width() == 0 && frame.height() == 0) {
    if (++frameChecks_ < 60) QTimer::singleShot(50, this, &TForm1::FitOuterFrame);
    return;
  }
  if (windowState() != Qt::WindowNoState) return;
  PlaceOuterFrame(frame);
}

void TForm1::PlaceOuterFrame(QSize frame) {
  // The screen's own top left stays where it is in logical pixels; only the
  // distances from it are scaled.
  const QScreen* screen = OpeningScreen();
  const QPoint origin = screen != nullptr ? screen->geometry().topLeft() : QPoint(0, 0);
  ChildBounds outer{origin.x() + ToLogicalPixels(kFormPosition.x() - origin.x(), ratio_),
                    origin.y() + ToLogicalPixels(kFormPosition.y() - origin.y(), ratio_),
                    ToLogicalPixels(kFormSize.width(), ratio_), ToLogicalPixels(kFormSize.height(), ratio_)};
  if (screen != nullptr) {
    // Never partly off the screen: its title bar would be out of reach.
    const QRect area = screen->availableGeometry();
    if (area.isValid()) outer = MoveInside(outer, {area.x(), area.y(), area.width(), area.height()});
  }
  resize(outer.width - frame.width(), outer.height - frame.height());
  move(outer.left, outer.top);
}
