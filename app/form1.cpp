#include "app/form1.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <cmath>
#include <memory>

#include "app/chart_widget.h"
#include "app/program.h"
#include "core/column_table.h"
#include "core/sample_curves.h"
#include "core/series.h"

namespace {

constexpr QPoint kFormPosition(197, 106);
constexpr QSize kFormSize(961, 472);

int ScreenPixelsPerInch() {
  const QScreen* screen = QGuiApplication::screenAt(kFormPosition);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : kDesignPixelsPerInch;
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

}  // namespace

TForm1::TForm1(QWidget* parent) : TForm1(ScreenPixelsPerInch(), parent) {}

TForm1::TForm1(int pixelsPerInch, QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Form1"));
  QPalette face = palette();
  face.setColor(QPalette::Window, ToQColor(clBtnFace, face));
  setPalette(face);
  setAutoFillBackground(true);

  // "MS Sans Serif" where the system has it, otherwise its nearest sans serif.
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(kDesignFontPixels);
  int textHeight = kDesignTextHeight;
  if (pixelsPerInch != kDesignPixelsPerInch) {
    font.setPixelSize(ScaledFontPixels(pixelsPerInch));
    textHeight = QFontMetrics(font).height();
  }
  setFont(font);

  // The children sit on a client of their own extent; the scroll area shows
  // scroll bars when the window is smaller than that.
  scroller_ = new QScrollArea(this);
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setWidgetResizable(true);
  scroller_->setFocusPolicy(Qt::NoFocus);
  auto* client = new QWidget;
  client->setAutoFillBackground(false);

  // Created in the tab order; the client's extent is that of its children.
  QRect extent;
  const auto place = [&](QWidget* child, const char* name, ChildBounds bounds) {
    const ChildBounds at = ScaledChild(bounds, textHeight);
    child->setObjectName(QString::fromLatin1(name));
    child->setGeometry(at.left, at.top, at.width, at.height);
    extent |= child->geometry();
  };
  const auto button = [&](const char* name, const char* text, ChildBounds bounds) {
    auto* b = new QPushButton(QString::fromLatin1(text), client);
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
  client->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
  scroller_->setWidget(client);

  // The design-time series Series1 and LineSeries1; the first "create" and
  // the first "load" destroy them.
  SetUpChart(Chart1->Chart(), "Series1");
  SetUpChart(Chart2->Chart(), "LineSeries1");

  connect(Button1, &QPushButton::clicked, this, [this] { Run(&TForm1::Button1Click); });
  connect(Button2, &QPushButton::clicked, this, [this] { Run(&TForm1::Button2Click); });
  connect(Button3, &QPushButton::clicked, this, [this] { Run(&TForm1::Button3Click); });

  move(kFormPosition);
  resize(kFormSize);
}

void TForm1::Button1Click() { CreateSampleCurves(Chart1->Chart()); }
void TForm1::Button2Click() { SaveTable(Chart1->Chart()); }
void TForm1::Button3Click() { LoadTable(Chart2->Chart()); }

void TForm1::Run(void (TForm1::*command)()) {
  // Marked before the command, painted after it: the charts show the state
  // in which it ended, also behind an error box.
  Chart1->update();
  Chart2->update();
  // The chart a command changes shows all its points again, also when the
  // command fails halfway; a view never outlives the points it was made on.
  TChartWidget* changed = command == &TForm1::Button1Click   ? Chart1
                          : command == &TForm1::Button3Click ? Chart2
                                                             : nullptr;
  RunCommand(this, [this, command, changed] {
    struct ResetView {
      TChartWidget* chart;
      ~ResetView() {
        if (chart != nullptr) chart->ResetView();
      }
    } reset{changed};
    (this->*command)();
    if (changed != nullptr) changed->Summarize();
  });
}

void TForm1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) {
    ReadDecimalSeparator();
    Chart1->update();
    Chart2->update();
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
  resize(kFormSize - frame);
  move(kFormPosition);
}
