// The main window: three buttons above the left of two charts.
#pragma once

#include <QWidget>

#include "chart/axis_scale.h"
#include "core/table_follow.h"

class QPushButton;
class TableWatcher;
class QScrollArea;
class TChartWidget;
struct ViewChange;

// The height of a line of "MS Sans Serif", or the nearest sans serif that
// stands in for it, at its size for a screen of pixelsPerInch, in 64ths of a
// pixel (see MeasuringFontPixels).
int StandInTextHeight(int pixelsPerInch);

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Lays the form out for the screen's pixels per inch.
  explicit TForm1(QWidget* parent = nullptr);
  // Lays the form out as for a screen of pixelsPerInch device pixels, in the
  // logical pixels of the screen it opens on.
  TForm1(int pixelsPerInch, QWidget* parent);

  // The commands: "create", "save" and "load".
  void Button1Click();
  void Button2Click();
  void Button3Click();

  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  TChartWidget* Chart1 = nullptr;
  TChartWidget* Chart2 = nullptr;

 protected:
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  // Draws the focus frame around the chart that has the focus, outside it,
  // so that the chart's own picture stays as it is.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs one command through RunCommand, the binding that reports errors.
  void Run(void (TForm1::*command)());
  // Connects the charts, the table's watch, the panes' keys and the buttons;
  // once, from the constructor.
  void ConnectParts();
  void FitOuterFrame();
  // Puts the outer frame, with a window manager's frame of the given size
  // around the window, at its stored place and size, within the screen.
  void PlaceOuterFrame(QSize frame);
  // The link of the charts' x axes, one setting for both: turned on in
  // from's menu, the other chart takes from's x range.
  void SetLinked(TChartWidget* from, bool linked);
  // What leader's change does to the other chart: the link rule's, while linked.
  void Follow(TChartWidget* leader, const ViewChange& change);
  // chosen's axes were given scales in its menu: while linked, the other
  // chart takes the x scale, so that both share it.
  void ShareXScale(TChartWidget* chosen, AxisScales scales);
  // changed's points moved under its kept views: while linked, it takes the
  // other chart's x scale where its points allow it, else both x axes turn
  // linear. True when a scale changed.
  bool KeepXScaleShared(TChartWidget* changed);
  // Moves the focus to the next pane, or the one before: the buttons, Chart1, Chart2.
  void MovePane(bool forward);
  // The chart beside chart.
  TChartWidget* Other(const TChartWidget* chart) const noexcept { return chart == Chart1 ? Chart2 : Chart1; }

  // Chart2 following the table file, "Follow z.txt" in its menu: every
  // change another program makes to the file shows without a click.
  void SetFollowing(bool on);
  // Brings Chart2 up to the file; a failure is reported as a command's and
  // ends the following.
  void FollowTable();

  QWidget* client_ = nullptr;
  TableFollower follower_;
  TableWatcher* watcher_ = nullptr;
  bool following_ = false;
  QPushButton* lastButton_ = nullptr;  // where F6 comes back to the buttons

  QScrollArea* scroller_ = nullptr;
  double ratio_ = 1;  // device pixels to one logical pixel
  bool shown_ = false;
  int frameChecks_ = 0;
};
