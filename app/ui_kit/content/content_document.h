#pragma once

// The document behind the kit's HtmlContentView and MarkdownContentView: it fills a read-only
// TextEdit's document with a panel text in the theme's styles. HTML arrives sanitised and gets
// the notice styles by tag; markdown is read with raw HTML shown as text, then one pass lays
// the markdown style sheet over its blocks and fragments.
//
// Pictures never load on the renderer's own: the text is first built in a document that refuses
// every resource, each picture it names is looked up in the notice image cache (http and https
// only, never a local or packaged file), and only then does the view's document get the text,
// with every picture it names already in place. A picture still downloading shows once it
// arrives; one that fails, or has any other address, is left out.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QTextDocument;

namespace vusk::content {
class NoticeImageCache;
struct NoticeMarkdownStyleSheet;
}  // namespace vusk::content

namespace vusk::ui {

// Lays the markdown style sheet over a document read from markdown: heading, code, quote and
// paragraph blocks, then bold, italic, struck, link and inline-code fragments, then tables.
void applyMarkdownStyleSheet(QTextDocument& document,
                             const content::NoticeMarkdownStyleSheet& styles);

// Suits a text written for a light page to a dark sheet of colour `sheet`: every pale fill
// (blocks, spans, table cells, cell borders) becomes a dark one of its own hue a little above
// the sheet, and every ink that does not read 4.5:1 on what lies under it is lightened until it
// does. Inks and fills that already suit the sheet are kept.
void suitDarkSheet(QTextDocument& document, QRgb sheet);

class ContentDocument : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The TextEdit's textDocument.
  Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY inputsChanged)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY inputsChanged)
  Q_PROPERTY(bool markdown READ markdown WRITE setMarkdown NOTIFY inputsChanged)
  // Pictures are scaled to fit this width (0: as they come).
  Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY inputsChanged)
  Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY inputsChanged)
  Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY inputsChanged)
  Q_PROPERTY(QColor outlineColor READ outlineColor WRITE setOutlineColor NOTIFY inputsChanged)
  Q_PROPERTY(
      QColor codeSurfaceColor READ codeSurfaceColor WRITE setCodeSurfaceColor NOTIFY inputsChanged)
  Q_PROPERTY(double bodySize READ bodySize WRITE setBodySize NOTIFY inputsChanged)
  // The dark sheet the text lies on, for a text whose own colours are those of a light page
  // (see suitDarkSheet); none (the default): the text's colours are kept.
  Q_PROPERTY(QColor darkSheet READ darkSheet WRITE setDarkSheet NOTIFY inputsChanged)
  // Pictures still downloading.
  Q_PROPERTY(int pendingImages READ pendingImages NOTIFY rendered)
 public:
  explicit ContentDocument(QObject* parent = nullptr);
  ~ContentDocument() override;

  QQuickTextDocument* document() const { return document_; }
  void setDocument(QQuickTextDocument* d);
  QString text() const { return text_; }
  void setText(const QString& t);
  bool markdown() const { return markdown_; }
  void setMarkdown(bool on);
  double availableWidth() const { return availableWidth_; }
  void setAvailableWidth(double w);
  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor& c);
  QColor accentColor() const { return accentColor_; }
  void setAccentColor(const QColor& c);
  QColor outlineColor() const { return outlineColor_; }
  void setOutlineColor(const QColor& c);
  QColor codeSurfaceColor() const { return codeSurfaceColor_; }
  void setCodeSurfaceColor(const QColor& c);
  double bodySize() const { return bodySize_; }
  void setBodySize(double s);
  QColor darkSheet() const { return darkSheet_; }
  void setDarkSheet(const QColor& c);
  int pendingImages() const { return static_cast<int>(pending_.size()); }

  // A tapped link: the handler when one is set, else the notice link opener.
  Q_INVOKABLE void openLink(const QString& link);
  using LinkHandler = std::function<void(const QString&)>;
  void setLinkHandler(LinkHandler handler) { linkHandler_ = std::move(handler); }
  // None: the app's notice image cache.
  void setImageCache(content::NoticeImageCache* cache) { cache_ = cache; }
  // Every resource the building document was asked for (none of them is ever loaded).
  const QList<QUrl>& refusedResources() const { return refused_; }
  // The picture names the view's document holds.
  QStringList imageNames() const;

 signals:
  void inputsChanged();
  void rendered();
  void linkTapped(const QString& link);

 private:
  void schedule();
  void render();
  void fetch(const QUrl& url);
  content::NoticeImageCache& cache() const;

  QPointer<QQuickTextDocument> document_;
  QString text_;
  bool markdown_ = false;
  double availableWidth_ = 0;
  QColor textColor_ = Qt::black;
  QColor accentColor_ = Qt::blue;
  QColor outlineColor_ = Qt::gray;
  QColor codeSurfaceColor_ = Qt::lightGray;
  double bodySize_ = 14;
  QColor darkSheet_;
  bool scheduled_ = false;
  LinkHandler linkHandler_;
  content::NoticeImageCache* cache_ = nullptr;
  QHash<QString, QImage> images_;  // loaded pictures by name
  QSet<QString> failed_;
  QSet<QString> pending_;
  QList<QUrl> refused_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::ui
