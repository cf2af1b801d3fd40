/*
 * Paints the pill and shield outlines as scene items, and gives QML the section header style and
 * the drag-scroll pointer kinds. In the two painted items a setter stores its value and emits a
 * signal, the connections made in the constructor turn that into update(), and the scene graph
 * later calls paint(), which builds the path afresh from the current fields and size. The header
 * style is likewise looked up on each read, so the skin name is its only state.
 */
#include "foundation/controls/clip_items.h"

#include <QPainter>

#include "foundation/controls/clip_shapes.h"
#include "foundation/controls/control_styles.h"

namespace vusk {

PillClipItem::PillClipItem(QQuickItem* parent) : PaintedTextureItem(parent) {
  setAntialiasing(true);
  // Under right-to-left text the mirrored rectangle depends on the item's width, so a width change
  // must also notify shapeRect and radius.
  connect(this, &QQuickItem::widthChanged, this, &PillClipItem::shapeChanged);
  connect(this, &PillClipItem::shapeChanged, this, [this] { update(); });
  connect(this, &PillClipItem::colorChanged, this, [this] { update(); });
}

// An unchanged value returns before the signal, so a binding that writes back the same rectangle
// causes no repaint.
void PillClipItem::setClipRect(const QRectF& r) {
  if (r == clipRect_) return;
  clipRect_ = r;
  emit shapeChanged();
}

void PillClipItem::setRightToLeft(bool rtl) {
  if (rtl == rightToLeft_) return;
  rightToLeft_ = rtl;
  emit shapeChanged();
}

void PillClipItem::setColor(const QColor& c) {
  if (c == color_) return;
  color_ = c;
  emit colorChanged();
}

QRectF PillClipItem::shapeRect() const {
  return pillClipRect(clipRect_, rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight, width());
}

double PillClipItem::radius() const { return pillRadius(shapeRect()); }

QPainterPath PillClipItem::path() const {
  return pillClipPath(clipRect_, rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight,
                      QSizeF(width(), height()));
}

// The colour starts transparent, so nothing shows until one is set.
void PillClipItem::paint(QPainter* painter) {
  painter->setRenderHint(QPainter::Antialiasing, antialiasing());
  painter->fillPath(path(), color_);
}

ShieldClipItem::ShieldClipItem(QQuickItem* parent) : PaintedTextureItem(parent) {
  setAntialiasing(true);
  connect(this, &ShieldClipItem::colorChanged, this, [this] { update(); });
}

void ShieldClipItem::setColor(const QColor& c) {
  if (c == color_) return;
  color_ = c;
  emit colorChanged();
}

QPainterPath ShieldClipItem::path() const { return shieldClipPath(QSizeF(width(), height())); }

void ShieldClipItem::paint(QPainter* painter) {
  painter->setRenderHint(QPainter::Antialiasing, antialiasing());
  painter->fillPath(path(), color_);
}

namespace {
// The match is exact: "ios" picks the ios skin, while "IOS", an empty string or an unknown name
// gives plain.
SectionHeaderStyle styleFor(const QString& skin) {
  return sectionHeaderStyle(skin == QLatin1String("ios") ? SectionHeaderSkin::ios
                                                         : SectionHeaderSkin::plain);
}
}  // namespace

void SectionHeaderStyleInfo::setSkin(const QString& s) {
  if (s == skin_) return;
  // Stored before the signal, because QML rereads the style properties through skin_ while
  // handling it.
  skin_ = s;
  emit changed();
}
double SectionHeaderStyleInfo::fontSize() const { return styleFor(skin_).fontSize; }
double SectionHeaderStyleInfo::lineHeight() const { return styleFor(skin_).lineHeight; }
int SectionHeaderStyleInfo::weight() const { return styleFor(skin_).weight; }
double SectionHeaderStyleInfo::leftPadding() const { return styleFor(skin_).padding.left(); }
double SectionHeaderStyleInfo::topPadding() const { return styleFor(skin_).padding.top(); }
double SectionHeaderStyleInfo::rightPadding() const { return styleFor(skin_).padding.right(); }
double SectionHeaderStyleInfo::bottomPadding() const { return styleFor(skin_).padding.bottom(); }
int SectionHeaderStyleInfo::maxLines() const { return styleFor(skin_).maxLines; }

// allows() searches this list, so a kind must be spelled as pointerKindName() gives it.
QStringList DragScrollDevicesInfo::kinds() const {
  QStringList out;
  for (PointerKind k : dragScrollDevices()) out << pointerKindName(k);
  return out;
}

}  // namespace vusk
