#pragma once

// EmojiText: a text in a given style whose emoji are drawn with the emoji font the client
// carries ("Twemoji"), so that flags and other emoji in node and group names look the same on
// every machine, whatever system fonts it has. The text wraps at the item's width; with a
// maximum line count, the lines beyond it are cut off (clip) or the last shown line ends in an
// ellipsis.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QString>
#include <QTextLayout>
#include <memory>

#include "foundation/controls/painted_texture_item.h"

namespace vusk::ui {

class EmojiText : public vusk::PaintedTextureItem {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  // 0: no limit.
  Q_PROPERTY(int maximumLineCount READ maximumLineCount WRITE setMaximumLineCount NOTIFY
                 maximumLineCountChanged)
  Q_PROPERTY(Overflow overflow READ overflow WRITE setOverflow NOTIFY overflowChanged)
  // The ambient text scale (the font's size is multiplied by it).
  Q_PROPERTY(qreal textScale READ textScale WRITE setTextScale NOTIFY textScaleChanged)
  Q_PROPERTY(int lineCount READ lineCount NOTIFY layoutChanged)
  Q_PROPERTY(bool truncated READ truncated NOTIFY layoutChanged)

 public:
  enum class Overflow { Clip, Ellipsis };
  Q_ENUM(Overflow)

  explicit EmojiText(QQuickItem* parent = nullptr);
  ~EmojiText() override;

  QString text() const { return text_; }
  void setText(const QString& text);
  QFont font() const { return font_; }
  void setFont(const QFont& font);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  int maximumLineCount() const { return maximumLineCount_; }
  void setMaximumLineCount(int count);
  Overflow overflow() const { return overflow_; }
  void setOverflow(Overflow overflow);
  qreal textScale() const { return textScale_; }
  void setTextScale(qreal scale);
  int lineCount() const { return lineCount_; }
  bool truncated() const { return truncated_; }

  void paint(QPainter* painter) override;

 signals:
  void textChanged();
  void fontChanged();
  void colorChanged();
  void maximumLineCountChanged();
  void overflowChanged();
  void textScaleChanged();
  void layoutChanged();

 protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

 private:
  QFont scaledFont() const;
  void relayout();

  QString text_;
  QFont font_;
  QColor color_ = Qt::black;
  int maximumLineCount_ = 0;
  Overflow overflow_ = Overflow::Clip;
  qreal textScale_ = 1.0;

  std::unique_ptr<QTextLayout> layout_;
  int lineCount_ = 0;
  bool truncated_ = false;
};

}  // namespace vusk::ui
