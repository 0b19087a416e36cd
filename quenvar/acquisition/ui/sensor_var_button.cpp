/*
 * Implements the status bar's sensor buttons and its acceleration indicator. A CSensorVarBtn holds
 * a sensor id and a column id and listens to its column. Broadcasts from the column make it
 * rewrite its caption, or ask its host to rebuild or lay out. GetCaption has a sizing form that
 * GetIdealWidth measures, so the width does not follow the live value. Dragging a column button
 * drags its column id. ComputeAccelDrawing turns the acceleration's x and y into a circle or an
 * arrow, which CGAccelStatic paints from the environment reading.
 */
#include "quenvar/acquisition/ui/sensor_var_button.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "platform/core/number_format.h"
#include "platform/core/string_table.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/image.h"
#include "quenvar/acquisition/collection_engine.h"
#include "quenvar/acquisition/event_timing.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/object/object_ids.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

constexpr int kCaptionMargin = 8;
// The icon's edge; it sets the button's icon size and, with kIconGap, adds to the ideal width when
// an icon is set.
constexpr int kIconPixels = 16;
constexpr int kIconGap = 4;

// Id 0 means no column and is never looked up.
TVarColumn* ColumnOf(ObjectId id) {
  return id ? FindVarColumn(id) : nullptr;
}

std::wstring UpperText(const TVarColumn& column) {
  // The column's maximum at its precision, used as the widest value while sizing.
  return FormatDoubleStr(column.columnMax, column.VarObjectPrecisionDecimal);
}

bool IsTimeDiffColumn(const TVarColumn& column) {
  return column.ColumnVarMode == CVM_GATE && column.FixedVarType == 1;
}

// "= upper units" while sizing, "(units)" without a live value, else "=value units".
std::wstring TimeSuffix(const TVarColumn& column, bool forSizing) {
  if (forSizing) return FormatText(L"= %s%s", {UpperText(column), column.ColumnUnits});
  if (column.LiveValue == kNoValue) return FormatText(L"(%s)", {column.ColumnUnits});
  return FormatText(L"=%s%s", {column.GetCurrentValueText(), column.ColumnUnits});
}

}  // namespace

// The column's channel input on its collector, counted from 1, so input 0 shows as CH1. It gives
// 0, meaning no channel shown, when there is no engine or no channel, or the lookup fails.
int ColumnInputNumber(const TVarColumn& column) {
  ICollectionEngine* engine = CollectionEngine();
  std::wstring collector;
  int input = -1;
  if (!engine || column.ColumnSensorChannelNumber < 0 ||
      !engine->ChannelInput(column.ColumnSensorChannelNumber, &collector, &input) || input < 0)
    return 0;
  return input + 1;
}

CSensorVarBtn::CSensorVarBtn(UiWindow* parent, int id, SensorButtonHost* host)
    : ButtonControl(parent, id, ControlKind::Button), host_(host) {
  if (QAbstractButton* b = Button()) b->setIconSize(QSize(kIconPixels, kIconPixels));
}

void CSensorVarBtn::SetColumn(ObjectId columnId) {
  // The old column is dropped first, so a button never listens to two columns.
  listening_.Stop();
  columnId_ = columnId;
  if (TVarColumn* column = ColumnOf(columnId_)) listening_.Listen(GetSafeHwnd(), column);
}

bool CSensorVarBtn::Follows(const TVarColumn* column) const {
  // A column is followed only when both the id and the listened object match, so a column with a
  // reused id is not mistaken for the old one. With no column, it is followed only while columnId_
  // is 0.
  return column ? columnId_ == column->ID && listening_.ListensTo(column) : columnId_ == 0;
}

std::wstring CSensorVarBtn::GetCaption(bool forSizing) const {
  const TVarColumn* column = ColumnOf(columnId_);
  // A sensor with no column shows its type name and "+". A missing column shows "?". Otherwise the
  // caption is the short name, input, column name, then the value and units, or only the units
  // when there is no value.
  if (sensorId_) {
    const SensorType* type = FindSensorType(sensorId_);
    const std::wstring shortName = type ? type->ShortName : std::wstring();
    if (!columnId_) return FormatText(L"%s+", {type ? type->Name : std::wstring()});
    if (!column) return L"?";
    // Sizing uses "CHX" and a minus sign before the upper value, so the width covers any input and
    // negative values.
    if (forSizing)
      return FormatText(L"%s(CHX):%s", {shortName, column->VarObjectName}) +
             FormatText(L"=-%s(%s)", {UpperText(*column), column->ColumnUnits});
    const int input = ColumnInputNumber(*column);
    std::wstring caption = input ? FormatText(L"%s(CH%d):%s", {shortName, input, column->VarObjectName})
                                 : FormatText(L"%s:%s", {shortName, column->VarObjectName});
    const std::wstring value = column->GetCurrentValueText();
    return caption + (value.empty() ? FormatText(L"(%s)", {column->ColumnUnits})
                                    : FormatText(L"=%s(%s)", {value, column->ColumnUnits}));
  }
  if (columnId_) {
    if (!column) return L"?";
    // Columns without a sensor: the time column gets a prefix and the time suffix, a
    // time-difference column only the suffix, and the rest just the name.
    if (column->ID == kTimeColumnId)
      return LoadString(kStringTimeCaption) + column->VarObjectName + TimeSuffix(*column, forSizing);
    if (IsTimeDiffColumn(*column)) return column->VarObjectName + TimeSuffix(*column, forSizing);
    return column->VarObjectName;
  }
  // Neither id: a message button keeps the text it was given.
  return GetWindowText();
}

int CSensorVarBtn::GetIdealWidth() const {
  const QAbstractButton* b = Button();
  // With no button widget, only the margin.
  if (!b) return kCaptionMargin;
  const int text = QFontMetrics(b->font()).horizontalAdvance(QString::fromStdWString(GetCaption(true)));
  // The caption and its margin sit inside the style's frame and padding.
  const QStyle* style = b->style();
  const int frame = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
                    style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
  // The frame and padding count on both sides.
  return text + kCaptionMargin + 2 * frame + (b->icon().isNull() ? 0 : kIconPixels + kIconGap);
}

void CSensorVarBtn::RefreshCaption() {
  const TVarColumn* column = ColumnOf(columnId_);
  const char* icon = nullptr;
  // Checked in order: add button, time, time difference, sensor column; anything else has no icon.
  if (sensorId_ && !columnId_)
    icon = "sensor/add_sensor";
  else if (column && column->ID == kTimeColumnId)
    icon = "sensor/time";
  else if (column && IsTimeDiffColumn(*column))
    icon = "sensor/time_diff";
  else if (column && column->ColumnVarMode == CVM_SENSOR)
    icon = "sensor/sensor";
  if (QAbstractButton* b = Button()) b->setIcon(icon ? LoadIconResource(icon) : QIcon());
  SetWindowText(GetCaption(false));
}

LResult CSensorVarBtn::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  if (message == WM_BROADCAST) {
    OnBroadcast(*reinterpret_cast<const TBroadcastMsg*>(wParam));
    return 0;
  }
  // Listening ends with the window.
  if (message == WM_DESTROY) listening_.Stop();
  return ButtonControl::WindowProc(message, wParam, lParam);
}

void CSensorVarBtn::OnBroadcast(const TBroadcastMsg& msg) {
  // Only the first matching bit is handled, live value first.
  if (msg.code & BC_LIVE_VALUE) {
    SetWindowText(GetCaption(false));
  } else if (msg.code & BC_SENSOR_CHANGED) {
    // A changed sensor can change which buttons exist; the host's rebuild may retire this very
    // button.
    host_->RebuildSensorButtons();
  } else if (msg.code & BC_NAME_CHANGED) {
    // A new name changes the width, so the host lays out again.
    host_->LayoutControls();
    SetWindowText(GetCaption(false));
  }
}

bool CSensorVarBtn::OnWidgetEvent(QObject* watched, QEvent* event) {
  if (watched == Widget()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) pressed_ = true;
        break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) pressed_ = false;
        break;
      case QEvent::MouseMove:
        // Only column buttons drag. The first move with the left button held after a press starts
        // the drag, and returning true keeps the move from the button.
        if (pressed_ && !dragging_ && columnId_ && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
          StartDrag();
          return true;
        }
        break;
      default:
        break;
    }
  }
  return ButtonControl::OnWidgetEvent(watched, event);
}

void CSensorVarBtn::StartDrag() {
  pressed_ = false;
  dragging_ = true;
  // The press becomes a drag: the button must not click when the mouse comes back up.
  if (QAbstractButton* b = Button()) b->setDown(false);
  // The handle is taken before the drag, because the drag may end with this window destroyed;
  // dragging_ is reset only if the window still exists.
  const Handle self = GetSafeHwnd();
  DragColumnId(Widget(), static_cast<std::uint32_t>(columnId_));
  if (IsWindow(self)) dragging_ = false;
}

// ---------------------------------------------------------------------------------------------

AccelDrawing ComputeAccelDrawing(const Rect& client, double ax, double ay) {
  constexpr double kPi = 3.1415926;
  constexpr double kHalfPi = 1.5707963;
  constexpr double kNearZero = 0.05;
  constexpr double kHeadAngle = 0.5;
  AccelDrawing d;
  // Centre and radius: a 40×40 client gives centre (20,20) and radius 18, which is 2 inside half
  // the smaller side.
  const int cx = (client.left + client.right) / 2;
  const int cy = (client.top + client.bottom) / 2;
  const int radius = std::min(client.Width(), client.Height()) / 2 - 2;
  // Both components under 0.05 show a circle and no arrow.
  if (std::fabs(ax) < kNearZero && std::fabs(ay) < kNearZero) {
    d.circle = true;
    d.circleRect = Rect{cx - radius, cy - radius, cx + radius, cy + radius};
    return d;  // no direction to show
  }
  // The angle is atan(ay / -ax), turned by π when ax > 0, then by −π/2.
  double theta = std::atan(ay / -ax);
  if (ax > 0) theta += kPi;
  theta -= kHalfPi;
  // The tail sits half a radius (integer division) behind the centre, and the tip sits a full
  // radius ahead. With radius 18, ax −1 and ay 1, theta is −π/4, the tail is (13,13) and the tip
  // is (32,32).
  const double h = radius / 2;
  d.tail = Point{static_cast<int>(cx - h * std::cos(theta)), static_cast<int>(cy + h * std::sin(theta))};
  d.tip = Point{static_cast<int>(cx + radius * std::cos(theta)), static_cast<int>(cy - radius * std::sin(theta))};
  const double dx = d.tip.x - d.tail.x, dy = d.tip.y - d.tail.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  // A zero-length shaft gives neither circle nor arrow.
  if (!(length > 0)) return d;
  // The head's base lies back from the tip along the shaft by h/tan(0.5). Its corners lie h/2
  // either side, perpendicular to the shaft.
  const double k = h / (std::tan(kHeadAngle) * length);
  d.base = Point{static_cast<int>(d.tip.x - k * dx), static_cast<int>(d.tip.y - k * dy)};
  const double w = h / (2 * length);
  d.corner1 = Point{static_cast<int>(d.base.x - w * dy), static_cast<int>(d.base.y + w * dx)};
  d.corner2 = Point{static_cast<int>(d.base.x + w * dy), static_cast<int>(d.base.y - w * dx)};
  d.arrow = true;
  return d;
}

CGAccelStatic::CGAccelStatic(UiWindow* parent, int id)
    : DrawnControl(parent, id), background_(GetSysColor(COLOR_BTNFACE)) {}

std::unique_ptr<Control> CGAccelStatic::Make(UiWindow* parent, const ControlTemplate& t) {
  return std::make_unique<CGAccelStatic>(parent, t.id);
}

void CGAccelStatic::SetBackground(ColorRef colour) {
  background_ = colour;
  Invalidate();
}

void CGAccelStatic::OnPaint(DC& dc) {
  const Rect client = GetClientRect();
  dc.FillSolidRect(client, background_);
  const EnvironmentReading& reading = GetEnvironmentReading();
  const AccelDrawing d = ComputeAccelDrawing(client, reading.AccelerationX, reading.AccelerationY);
  // The circle is drawn in black and filled with the background. The arrow is drawn as one
  // polyline, tail, base, corner, tip, corner, base, which closes the head; the old pen is put
  // back.
  const Pen oldPen = dc.SelectPen(Pen{PS_SOLID, 1, RGB(0, 0, 0)});
  if (d.circle) {
    const Brush oldBrush = dc.SelectBrush(Brush::Solid(background_));
    dc.Ellipse(d.circleRect);
    dc.SelectBrush(oldBrush);
  }
  if (d.arrow) {
    dc.MoveTo(d.tail.x, d.tail.y);
    dc.Polyline({d.tail, d.base, d.corner1, d.tip, d.corner2, d.base});
  }
  dc.SelectPen(oldPen);
}
