#include "client_driver.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QJSEngine>
#include <QJSValue>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <utility>

#include "channel.h"
#include "l10n/message_lookup.h"
#include "runner_start.h"
#include "shell/boot/root_view.h"
#include "ui_kit/glass/segmented_layout.h"
#include "ui_kit/theme/skin.h"

namespace vusk::journeys {

namespace {

int gFd = -1;

// Whatever Qt reports as a warning, critical or fatal message goes to the journey as it
// happens, which decides what fails the run; everything is still printed as before.
QtMessageHandler gPrevious = nullptr;
void forwardMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
    const char* kind = type == QtWarningMsg    ? "warning"
                       : type == QtCriticalMsg ? "critical"
                                               : "fatal";
    writeLine(gFd, {{"event", "message"},
                    {"kind", kind},
                    {"category", context.category ? context.category : ""},
                    {"file", context.file ? context.file : ""},
                    {"text", text.toStdString()}});
  }
  if (gPrevious) gPrevious(type, context, text);
}

QString plain(QString text) {
  static const QRegularExpression head(QStringLiteral("<(head|style)[^>]*>.*</\\1>"),
                                       QRegularExpression::DotMatchesEverythingOption |
                                           QRegularExpression::InvertedGreedinessOption);
  static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
  if (text.contains(u'<')) text.remove(head).remove(tags);
  text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  text.replace(QChar(0x00A0), u' ');
  return text.simplified();
}

// What the web views on screen show: each view's page text (document.body.innerText) as its page
// last answered, asked again once the answer is in, so a text the page draws later is read too.
class WebPageTexts : public QObject {
  Q_OBJECT
 public:
  static WebPageTexts& instance() {
    static WebPageTexts* texts = new WebPageTexts;
    return *texts;
  }

  // The view's page text as last read (empty before the first answer); asks for it anew.
  QString of(QQuickItem* view) {
    Entry& e = entries_[view];
    if (!e.watched) {
      e.watched = true;
      connect(view, &QObject::destroyed, this, [this, view] { entries_.erase(view); });
    }
    // A page that went away while it was asked (a navigation) never answers: ask again.
    if (!e.asking || e.asked.elapsed() > 2000) ask(view, e);
    return e.text;
  }

  Q_INVOKABLE void take(QObject* view, const QString& text) {
    auto it = entries_.find(static_cast<QQuickItem*>(view));
    if (it == entries_.end()) return;
    it->second.text = text;
    it->second.asking = false;
  }

 private:
  struct Entry {
    QString text;
    bool asking = false;
    bool watched = false;
    QElapsedTimer asked;
  };

  void ask(QQuickItem* view, Entry& e) {
    QQmlEngine* engine = qmlEngine(view);
    if (!engine) return;
    // The page's answer comes back through a function that hands it to take().
    QJSValue bind =
        engine->evaluate(QStringLiteral("(function(sink, view) { return function(text) { "
                                        "sink.take(view, String(text || '')); }; })"));
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    QJSValue sink = engine->newQObject(this);
    QJSValue target = engine->newQObject(view);
    const QJSValue callback = bind.call({sink, target});
    if (!callback.isCallable()) return;
    e.asked.start();
    e.asking = QMetaObject::invokeMethod(
        view, "runJavaScript",
        Q_ARG(QString, QStringLiteral("document.body ? document.body.innerText : ''")),
        Q_ARG(QJSValue, callback));
  }

  std::map<QQuickItem*, Entry> entries_;
};

// The texts an item shows a user: a text item's text, a field's placeholder, the name it gives
// assistive technology, and a web view's page text.
QStringList shownTexts(QQuickItem* item) {
  QStringList out;
  if (item->inherits("QQuickWebEngineView")) {
    const QString page = WebPageTexts::instance().of(item);
    if (!page.isEmpty()) out << plain(page);
  }
  if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit") ||
      item->inherits("QQuickTextInput")) {
    bool obscured = false;
    if (item->inherits("QQuickTextInput")) obscured = item->property("echoMode").toInt() != 0;
    const QString text = item->property("text").toString();
    if (!obscured && !text.isEmpty()) out << plain(text);
    const QVariant placeholder = item->property("placeholderText");
    if (placeholder.isValid() && item->property("text").toString().isEmpty() &&
        !placeholder.toString().isEmpty())
      out << plain(placeholder.toString());
  }
  for (QObject* child : item->children()) {
    if (child->inherits("QQuickAccessibleAttached")) {
      const QString name = child->property("name").toString();
      if (!name.isEmpty()) out << plain(name);
    }
  }
  return out;
}

// Whether the item tells assistive technology that it is checked.
bool accessibleChecked(QQuickItem* item) {
  for (QObject* child : item->children())
    if (child->inherits("QQuickAccessibleAttached")) return child->property("checked").toBool();
  return false;
}

// The theme's error colour as the client's QML reads it (Theme.dangerColor), invalid when the
// item's engine has no theme.
QColor errorColourFor(QQuickItem* item) {
  QQmlEngine* engine = qmlEngine(item);
  const int type = qmlTypeId("Vusk.UiKit", 1, 0, "Theme");
  QObject* theme = engine && type >= 0 ? engine->singletonInstance<QObject*>(type) : nullptr;
  return theme ? theme->property("dangerColor").value<QColor>() : QColor();
}

struct Wanted {
  QString text;
  bool partial = false;
  QRegularExpression pattern;  // when valid, the whole shown text must match it
  bool checked = false;        // only on an item marked as checked
  bool errorColour = false;    // only on a text drawn in the theme's error colour
  QString control;             // when set, the glyph-only control of this object name instead
  bool matches(const QString& shown) const {
    if (!pattern.pattern().isEmpty()) return pattern.match(shown).hasMatch();
    return partial ? shown.contains(text, Qt::CaseInsensitive) : shown == text;
  }
};

struct Found {
  QPointer<QQuickItem> item;
  QRectF shownRect;  // the part of the item on screen, in window coordinates
  QString text;
};

// Every item on screen in painting order (what is painted later lies on top): visible, not
// transparent, and not clipped away by an ancestor or the window's edge.
void walk(QQuickItem* item, QRectF clip, const std::function<void(QQuickItem*, QRectF)>& visit) {
  if (!item || !item->isVisible() || item->opacity() < 0.01) return;
  const QRectF own = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  if (item->clip()) clip = clip.intersected(own);
  if (clip.isEmpty()) return;
  visit(item, own.intersected(clip));
  QList<QQuickItem*> children = item->childItems();
  std::stable_sort(children.begin(), children.end(),
                   [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
  for (QQuickItem* c : children) walk(c, clip, visit);
}

std::vector<Found> findShown(QQuickWindow* window, const std::vector<Wanted>& wanted) {
  std::vector<Found> found;
  if (!window) return found;
  const QRectF screen(0, 0, window->width(), window->height());
  walk(window->contentItem(), screen, [&](QQuickItem* item, QRectF shownRect) {
    if (shownRect.width() < 1 || shownRect.height() < 1) return;
    for (const Wanted& w : wanted) {
      if (!w.control.isEmpty() && item->objectName() == w.control) {
        found.push_back({item, shownRect, w.control});
        return;
      }
    }
    for (const QString& s : shownTexts(item)) {
      for (const Wanted& w : wanted) {
        if (!w.control.isEmpty()) continue;
        if (w.matches(s) && (!w.checked || accessibleChecked(item)) &&
            (!w.errorColour || (errorColourFor(item).isValid() &&
                                item->property("color").value<QColor>() == errorColourFor(item)))) {
          found.push_back({item, shownRect, s});
          return;
        }
      }
    }
  });
  return found;
}

QStringList everythingShown(QQuickWindow* window) {
  QStringList texts;
  if (!window) return texts;
  walk(window->contentItem(), QRectF(0, 0, window->width(), window->height()),
       [&](QQuickItem* item, QRectF shownRect) {
         if (shownRect.width() < 1 || shownRect.height() < 1) return;
         for (const QString& s : shownTexts(item)) {
           // Icon glyphs are characters of the private use area: nothing a user reads.
           const bool readable = std::any_of(s.begin(), s.end(), [](QChar c) {
             return c.isLetterOrNumber() && c.category() != QChar::Other_PrivateUse;
           });
           if (readable && !texts.contains(s)) texts << s;
         }
       });
  return texts;
}

bool isTextField(QQuickItem* item) {
  return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) &&
         !item->property("readOnly").toBool();
}

struct EditableField {
  QQuickItem* item;
  QRectF rect;
};

// The text fields on screen that take input, topmost first.
std::vector<EditableField> editableFields(QQuickWindow* window) {
  std::vector<EditableField> fields;
  walk(window->contentItem(), QRectF(0, 0, window->width(), window->height()),
       [&](QQuickItem* item, QRectF shownRect) {
         if (isTextField(item) && item->isEnabled() && shownRect.width() >= 1)
           fields.push_back({item, shownRect});
       });
  std::reverse(fields.begin(), fields.end());
  return fields;
}

QQuickWindow* clientWindow() {
  shell::RootView* view = shell::rootView();
  return view ? view->window() : nullptr;
}

class Driver : public QObject {
 public:
  explicit Driver(int fd) : fd_(fd) {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readCommands(); });
    tick_.setInterval(50);
    connect(&tick_, &QTimer::timeout, this, [this] { step(); });
    tick_.start();
  }

 private:
  void readCommands() {
    char chunk[8192];
    for (;;) {
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n > 0) {
        buffer_.append(chunk, static_cast<size_t>(n));
        continue;
      }
      if (n == 0) {
        // The journey is gone: nobody drives this client any more.
        notifier_->setEnabled(false);
        QCoreApplication::exit(3);
      }
      break;
    }
    for (auto end = buffer_.find('\n'); end != std::string::npos; end = buffer_.find('\n')) {
      nlohmann::json command = nlohmann::json::parse(buffer_.substr(0, end), nullptr, false);
      buffer_.erase(0, end + 1);
      if (command.is_object()) queue_.push_back(std::move(command));
    }
    step();
  }

  void step() {
    // Sending an event runs the event loop, which may tick again: one step at a time.
    if (busy_) return;
    busy_ = true;
    stepOnce();
    busy_ = false;
  }

  void stepOnce() {
    QQuickWindow* window = clientWindow();
    if (window && window != counted_) {
      // Every frame the window draws, but for the journey's own pictures of it.
      counted_ = window;
      connect(
          window, &QQuickWindow::frameSwapped, this,
          [this] {
            ++drawn_;
            if (!grabbing_) ++frames_;
          },
          Qt::DirectConnection);
    }
    if (!readySent_ && window && window->isVisible() && window->isExposed()) {
      readySent_ = true;
      window->requestActivate();
      writeLine(fd_,
                {{"event", "ready"}, {"width", window->width()}, {"height", window->height()}});
    }
    if (!current_ && !queue_.empty()) {
      current_ = std::move(queue_.front());
      queue_.pop_front();
      started_.start();
      lookingDown_ = true;
      if (current_->value("op", "") != "shot" && current_->value("op", "") != "frames")
        std::fprintf(stderr, "[journey] %s\n", current_->dump().c_str());
    }
    if (!current_) return;
    const nlohmann::json& c = *current_;
    const std::string op = c.value("op", "");
    const qint64 limit = c.value("limit", 10000);
    std::optional<std::string> error;  // set: the command ended with it ("" is success)
    try {
      error = attempt(op, c, window);
    } catch (const std::exception& e) {
      error = std::string("the driver failed: ") + e.what();
    }
    if (!error && started_.elapsed() > limit) error = timeoutText(op, c, window);
    if (!error) return;
    finish(*error, window);
  }

  std::vector<Wanted> wantedOf(const nlohmann::json& c) const {
    std::vector<Wanted> wanted;
    for (const auto& t : c.value("texts", nlohmann::json::array())) {
      Wanted w{QString::fromStdString(t.value("text", "")),
               t.value("partial", false),
               {},
               t.value("checked", false),
               t.value("errorColour", false),
               QString::fromStdString(t.value("control", ""))};
      if (t.contains("pattern"))
        w.pattern = QRegularExpression(
            QRegularExpression::anchoredPattern(QString::fromStdString(t.value("pattern", ""))));
      wanted.push_back(std::move(w));
    }
    return wanted;
  }

  static std::string describe(const std::vector<Wanted>& wanted) {
    QStringList all;
    for (const Wanted& w : wanted)
      all << (!w.control.isEmpty()               ? "[" + w.control + "]"
              : !w.pattern.pattern().isEmpty() ? "/" + w.pattern.pattern() + "/"
              : w.partial                    ? "…" + w.text + "…"
              : w.checked                    ? "✓ " + w.text
                                             : w.text);
    return ("\"" + all.join(QStringLiteral("\" or \"")) + "\"").toStdString();
  }

  std::string timeoutText(const std::string& op, const nlohmann::json& c, QQuickWindow* window) {
    // The texts "absent" names are plain strings, not wanted texts.
    const auto wanted = op == "absent" ? std::vector<Wanted>() : wantedOf(c);
    std::string what;
    if (op == "see" || op == "click" || op == "type")
      what = "no " + describe(wanted) + " on screen" +
             (op == "see"
                  ? ""
                  : std::string(" that a user can ") + (op == "click" ? "click" : "type into"));
    else if (op == "gone")
      what = describe(wanted) + " still on screen";
    else if (op == "window")
      what = "the window is not back on screen";
    else if (op == "away")
      what = "the window is still on screen";
    else if (op == "hidden")
      what = "the window is still on screen";
    else if (op == "absent")
      what = "texts of the old language still on screen: \"" + absentLeft_ + "\"";
    else if (op == "place")
      what = describe(wanted) + " is not at " + c.value("expect", nlohmann::json()).dump() +
             " (last seen at " + (placeSeen_.empty() ? std::string("nowhere") : placeSeen_) + ")";
    else
      what = "\"" + op + "\" did not complete";
    if (!typeProblem_.empty()) what += " (" + typeProblem_ + ")";
    return what + " after " + std::to_string(started_.elapsed()) + " ms; on screen: " +
           everythingShown(window).join(QStringLiteral(" | ")).left(1500).toStdString();
  }

  // One try of the current command: none while it must wait, "" when it succeeded, else why it
  // failed.
  std::optional<std::string> attempt(const std::string& op, const nlohmann::json& c,
                                     QQuickWindow* window) {
    if (op == "shot") return std::string();
    if (!window) return std::nullopt;
    if (op == "frames") {
      frameReply_ = frames_;
      return std::string();
    }
    if (op == "minimise") {
      window->showMinimized();
      return std::string();
    }
    if (op == "place") {
      // Where the topmost item of the text lies once a frame was drawn with it found there;
      // with "expect", only that place (within a pixel) will do.
      const std::vector<Found> found = findShown(window, wantedOf(c));
      if (found.empty() || !settledAt(window, found.back())) return std::nullopt;
      const QRectF r = found.back().shownRect;
      const nlohmann::json place = {r.x(), r.y(), r.width(), r.height()};
      placeSeen_ = place.dump();
      if (c.contains("expect")) {
        const nlohmann::json& want = c["expect"];
        for (size_t i = 0; i < 4; ++i)
          if (std::abs(want.at(i).get<double>() - place.at(i).get<double>()) > 1)
            return std::nullopt;
      }
      placeReply_ = place;
      return std::string();
    }
    if (op == "clickAt") {
      // A tap on whatever lies at that point of the window (beside a sheet: its barrier).
      const QPoint at(qRound(c.value("x", 0.0) * (window->width() - 1)),
                      qRound(c.value("y", 0.0) * (window->height() - 1)));
      QQuickItem* taker = takerAt(window, at);
      std::fprintf(stderr, "[journey] clickAt %d,%d reaches %s\n", at.x(), at.y(),
                   taker ? qPrintable(taker->objectName()) : "nothing");
      QTest::mouseMove(window, at);
      QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
      return std::string();
    }
    if (op == "resize") {
      // The user drags the window's corner until it has that size (the smallest it takes).
      const QSize size(c.value("width", 0), c.value("height", 0));
      if (window->size() == size) return std::string();
      if (started_.elapsed() > 3000)
        return "the window keeps " + std::to_string(window->width()) + "x" +
               std::to_string(window->height());
      window->resize(size);
      return std::nullopt;
    }
    if (op == "clickUnderBarEdge") return clickUnderBarEdge(window, c);
    if (op == "barVeil") return barVeil(window, c);
    if (op == "window") {
      const bool back = window->isVisible() && !(window->windowStates() & Qt::WindowMinimized);
      return back ? std::optional<std::string>(std::string()) : std::nullopt;
    }
    if (op == "away") {
      const bool away = !window->isVisible() || (window->windowStates() & Qt::WindowMinimized);
      return away ? std::optional<std::string>(std::string()) : std::nullopt;
    }
    if (op == "press") {
      const int key = c.value("key", 0);
      QTest::keyClick(window, static_cast<Qt::Key>(key & ~Qt::KeyboardModifierMask),
                      Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
      return std::string();
    }
    if (op == "hidden")
      return window->isVisible() ? std::nullopt : std::optional<std::string>(std::string());
    if (op == "openFile") {
      // The desktop's open dialog: the user clicks its file-name field, types the path and
      // presses Enter.
      QFileDialog* dialog = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
      if (!dialog) return std::nullopt;
      // Its words are the client's: the title the step names, and none of Qt's own labels left
      // in English inside a client of another language.
      const QString title = QString::fromStdString(c.value("title", ""));
      if (!title.isEmpty() && dialog->windowTitle() != title)
        return "the open dialog is titled \"" + dialog->windowTitle().toStdString() + "\", not \"" +
               title.toStdString() + "\"";
      if (!defaultLocale().startsWith(QStringLiteral("en"))) {
        const std::pair<const char*, const char*> english[] = {{"lookInLabel", "Look in:"},
                                                               {"fileNameLabel", "File &name:"},
                                                               {"fileTypeLabel", "Files of type:"}};
        for (const auto& [name, text] : english)
          if (auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
              label && label->text() == QString::fromLatin1(text))
            return "the open dialog says \"" + std::string(text) + "\" in English";
      }
      auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!field || !field->isVisible()) return std::string("the open dialog shows no file-name field");
      QTest::mouseClick(field, Qt::LeftButton);
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(field, QString::fromStdString(c.value("path", "")));
      QTest::keyClick(field, Qt::Key_Return);
      return dialog->isVisible() ? std::string("the open dialog stays open after Enter")
                                 : std::string();
    }
    if (op == "stays") {
      if (!window->isVisible()) return std::string("the window went from the screen");
      return started_.elapsed() >= c.value("hold", 0) ? std::optional<std::string>(std::string())
                                                      : std::nullopt;
    }
    if (op == "absent") {
      // Waits until no shown text is one of the given texts; the timeout names those left.
      QSet<QString> unwanted;
      for (const auto& t : c.value("texts", nlohmann::json::array()))
        unwanted.insert(QString::fromStdString(t.get<std::string>()));
      QStringList left;
      for (const QString& shown : everythingShown(window))
        if (unwanted.contains(shown)) left << shown;
      if (left.isEmpty()) return std::string();
      absentLeft_ = left.join(QStringLiteral("\" | \"")).left(600).toStdString();
      return std::nullopt;
    }
    if (op == "click" && !c.value("unless", nlohmann::json::array()).empty()) {
      nlohmann::json instead = c;
      instead["texts"] = c["unless"];
      if (!findShown(window, wantedOf(instead)).empty()) return std::string();
    }
    const auto wanted = wantedOf(c);
    const std::vector<Found> found = findShown(window, wanted);
    if (op == "see")
      return static_cast<int>(found.size()) < c.value("count", 1)
                 ? std::nullopt
                 : std::optional<std::string>(std::string());
    if (op == "gone")
      return found.empty() ? std::optional<std::string>(std::string()) : std::nullopt;
    if (op != "click" && op != "type") return "unknown command " + op;
    // The topmost of the matching items that takes input: painted last, enabled, and not
    // covered there by something else that would take the click.
    const Found* target = nullptr;
    // A click whose pointer has been moved presses the item it moved to, if that is still
    // there (the move itself may bring up something matching too, such as a tooltip).
    if (op == "click" && hoverItem_)
      for (const Found& f : found)
        if (f.item == hoverItem_ && f.shownRect.center().toPoint() == hoverAt_ &&
            takesPress(window, f)) {
          target = &f;
          break;
        }
    for (auto it = found.rbegin(); !target && it != found.rend(); ++it)
      if (takesPress(window, *it)) {
        target = &*it;
        break;
      }
    if (!target) {
      scrollToward(window);
      return std::nullopt;
    }
    if (op == "click") {
      // A user taps what a drawn frame showed: the item is looked for again once a frame has
      // been drawn after it was first found (a layout still to settle moves it before the press
      // arrives, and the press would land on whatever took its place).
      if (!settledAt(window, *target)) return std::nullopt;
      const QPoint at = target->shownRect.center().toPoint();
      // The pointer goes there first. Moving it lets the client run (QTest processes events
      // after the move), and what the frame showed may be gone by then (a page that replaced
      // it while a sign-out ended): the press waits for a poll that finds the same item there.
      if (hoverItem_ != target->item || hoverAt_ != at) {
        QTest::mouseMove(window, at);
        hoverItem_ = target->item;
        hoverAt_ = at;
        return std::nullopt;
      }
      trace(op, *target, at);
      const Qt::MouseButton button =
          c.value("button", "") == "secondary" ? Qt::RightButton : Qt::LeftButton;
      QTest::mouseClick(window, button, Qt::NoModifier, at);
      hoverItem_ = nullptr;
      return std::string();
    }
    // Typing: the user clicks the field the text names (the text inside it, or the field just
    // beside the text); the click must give a text field the focus. What it held is replaced.
    QQuickItem* focused = nullptr;
    for (auto it = found.rbegin(); it != found.rend() && !focused; ++it) {
      if (!it->item || !it->item->isEnabled()) continue;
      const QPointF centre = it->shownRect.center();
      for (const EditableField& field : editableFields(window)) {
        if (!field.rect.adjusted(-16, -16, 16, 16).contains(centre)) continue;
        for (const QPointF& point : {field.rect.center(), centre}) {
          trace(op, *it, point);
          QTest::mouseMove(window, point.toPoint());
          QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, point.toPoint());
          if (window->activeFocusItem() == field.item) {
            focused = field.item;
            break;
          }
        }
        if (focused) break;
      }
    }
    if (!focused) {
      if (scrollToward(window)) return std::nullopt;
      typeProblem_ = "no text field there takes the focus from a click";
      return std::nullopt;
    }
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Delete);
    const QString value = QString::fromStdString(c.value("value", ""));
    for (const QChar ch : value) {
      // Printable ASCII keys have their upper-case character's code; the rest only their text.
      const Qt::Key code =
          ch.unicode() < 0x7f ? static_cast<Qt::Key>(ch.toUpper().unicode()) : Qt::Key_unknown;
      QTest::sendKeyEvent(QTest::Click, window, code, QString(ch), Qt::NoModifier);
    }
    const QString now = focused->property("text").toString();
    if (now != value)
      return "typed \"" + value.toStdString() + "\" but the field holds \"" + now.toStdString() +
             "\"";
    return std::string();
  }

  // The user drags the content of a scrolling area by a third of its height (up to see what
  // lies below), through a press, moves and a release of the mouse.
  static void drag(QQuickWindow* window, const QRectF& area, bool down) {
    const double span = area.height() / 3;
    const QPointF from(area.center().x(), area.center().y() + (down ? span / 2 : -span / 2));
    const QPointF to(from.x(), from.y() + (down ? -span : span));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    for (int i = 1; i <= 8; ++i)
      QTest::mouseMove(window, (from + (to - from) * (i / 8.0)).toPoint(), 16);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to.toPoint(), 300);
  }

  // What is not in sight, a user looks for: the largest scrolling area on screen is dragged
  // down to its end, then back up to its beginning. False when there is nothing to scroll.
  bool scrollToward(QQuickWindow* window) {
    QQuickItem* largest = nullptr;
    QRectF largestArea;
    walk(window->contentItem(), QRectF(0, 0, window->width(), window->height()),
         [&](QQuickItem* item, QRectF shownRect) {
           if (!item->inherits("QQuickFlickable")) return;
           if (item->property("contentHeight").toReal() <= item->height() + 1) return;
           if (!largest || shownRect.width() * shownRect.height() >
                               largestArea.width() * largestArea.height()) {
             largest = item;
             largestArea = shownRect;
           }
         });
    if (!largest) return false;
    if (lookingDown_ && largest->property("atYEnd").toBool()) lookingDown_ = false;
    if (!lookingDown_ && largest->property("atYBeginning").toBool()) return false;
    drag(window, largestArea, lookingDown_);
    std::fprintf(stderr, "[journey] scroll %s over %s \"%s\", looking\n",
                 lookingDown_ ? "down" : "up", largest->metaObject()->className(),
                 qPrintable(largest->objectName()));
    return true;
  }

  // The topmost item at `at` that takes a press (Text takes one only on a link), or null. An
  // item whose shape is not its box (the glass bar's stadium) takes it only inside its shape,
  // as the press's delivery asks it.
  static QQuickItem* takerAt(QQuickWindow* window, QPointF at) {
    QQuickItem* taker = nullptr;
    walk(window->contentItem(), QRectF(0, 0, window->width(), window->height()),
         [&](QQuickItem* item, QRectF shownRect) {
           if (shownRect.contains(at) && (item->acceptedMouseButtons() & Qt::LeftButton) &&
               !item->inherits("QQuickText") && item->contains(item->mapFromScene(at)))
             taker = item;
         });
    return taker;
  }

  // The first item on screen of that object name, or null.
  static QQuickItem* shownNamed(QQuickWindow* window, const QString& name) {
    QQuickItem* named = nullptr;
    walk(window->contentItem(), QRectF(0, 0, window->width(), window->height()),
         [&](QQuickItem* item, QRectF) {
           if (!named && item->objectName() == name) named = item;
         });
    return named;
  }

  // The user drags the content of the largest scrolling area by `dy` (down when positive),
  // slowly enough that it does not fly on.
  bool nudge(QQuickWindow* window, double dy) {
    QRectF area;
    walk(window->contentItem(), QRectF(0, 0, window->width(), window->height()),
         [&](QQuickItem* item, QRectF shownRect) {
           if (item->inherits("QQuickFlickable") &&
               item->property("contentHeight").toReal() > item->height() + 1 &&
               shownRect.width() * shownRect.height() > area.width() * area.height())
             area = shownRect;
         });
    if (area.isEmpty()) return false;
    const QPointF from(area.center().x(), area.center().y() - dy / 2);
    const QPointF to(from.x(), from.y() + dy);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    for (int i = 1; i <= 12; ++i)
      QTest::mouseMove(window, (from + (to - from) * (i / 12.0)).toPoint(), 16);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to.toPoint(), 400);
    return true;
  }

  // A click on the row of the text where the glass bar's box lies over it, beside the bar's
  // round ends (the row shows there): the page is dragged until the row lies there.
  std::optional<std::string> clickUnderBarEdge(QQuickWindow* window, const nlohmann::json& c) {
    const std::vector<Found> found = findShown(window, wantedOf(c));
    if (found.empty()) return std::nullopt;
    QQuickItem* bar = shownNamed(window, QStringLiteral("segmentedMotion"));
    if (!bar) return std::string("no glass bar on screen");
    const Found& text = found.back();
    // The row: the smallest item under the text's centre that takes presses, the bar left out
    // (the centre of a row's text may lie under the bar itself).
    QQuickItem* row = nullptr;
    QRectF rowShown;
    walk(window->contentItem(), QRectF(0, 0, window->width(), window->height()),
         [&](QQuickItem* item, QRectF shownRect) {
           if (item == bar || !shownRect.contains(text.shownRect.center()) ||
               !(item->acceptedMouseButtons() & Qt::LeftButton) || item->inherits("QQuickText"))
             return;
           if (!row ||
               shownRect.width() * shownRect.height() < rowShown.width() * rowShown.height()) {
             row = item;
             rowShown = shownRect;
           }
         });
    if (!row) return std::nullopt;
    if (!settledAt(window, text)) return std::nullopt;
    const QRectF rowRect = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
    const QRectF box = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
    for (const QPointF at : {box.topLeft() + QPointF(3, 3), box.topRight() + QPointF(-3, 3)}) {
      if (!rowRect.contains(at)) continue;
      std::fprintf(stderr,
                   "[journey] click under the bar's edge at %.0f,%.0f (bar %s) reaches %s\n",
                   at.x(), at.y(),
                   qPrintable(QStringLiteral("%1,%2 %3x%4")
                                  .arg(box.x())
                                  .arg(box.y())
                                  .arg(box.width())
                                  .arg(box.height())),
                   qPrintable(takerAt(window, at) ? takerAt(window, at)->objectName()
                                                  : QStringLiteral("nothing")));
      QTest::mouseMove(window, at.toPoint());
      QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at.toPoint());
      return std::string();
    }
    // The row is elsewhere: the page is moved so that its middle comes to the bar's top edge.
    if (!nudge(window, box.top() + 3 - rowRect.center().y()))
      return std::string("the row does not reach the glass bar and nothing scrolls");
    return std::nullopt;
  }

  // How much of the page shows through the glass bar: the window is pictured as it is, then
  // with the page taken from under the bar (the pages' area hidden, the bar and the backdrop
  // left), each time once it has come to rest; in each tile (under the selection pill too) the
  // share of the pixels whose lightness the page moves by more than 20 of 255, the bar's rim and
  // the pill's edge left out. What the bar draws of its own (icons, labels) is the same in both
  // pictures. Fails above `most`.
  std::optional<std::string> barVeil(QQuickWindow* window, const nlohmann::json& c) {
    const qint64 now = started_.elapsed();
    // The pointer leaves the bar first (its hover light is no page), and a frame is drawn.
    if (veilStage_ == 0) {
      QTest::mouseMove(window, QPoint(window->width() / 2, 2));
      window->update();
      veilStage_ = 1;
      veilAt_ = now;
      return std::nullopt;
    }
    QQuickItem* motion = shownNamed(window, QStringLiteral("segmentedMotion"));
    if (!motion) return std::nullopt;
    // Each picture is taken once the window has come to rest: two in a row alike.
    if (now - veilAt_ < 250) return std::nullopt;
    veilAt_ = now;
    grabbing_ = true;
    const QImage shot = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    grabbing_ = false;
    const bool still = shot == veilLast_;
    veilLast_ = shot;
    window->update();
    if (!still) return std::nullopt;
    if (veilStage_ == 1) {
      QQuickItem* body = shownNamed(window, QStringLiteral("shellBody"));
      if (!body) return std::string("no pages' area under the glass bar");
      veilWith_ = shot;
      veilLast_ = QImage();
      veilBody_ = body;
      body->setVisible(false);
      window->update();
      veilStage_ = 2;
      return std::nullopt;
    }
    const QImage without = shot;
    if (veilBody_) veilBody_->setVisible(true);
    if (without.size() != veilWith_.size()) return std::string("the window changed its size");
    const double most = c.value("most", 0.01);
    std::vector<QQuickItem*> tiles;
    walk(
        window->contentItem(), QRectF(0, 0, window->width(), window->height()),
        [&](QQuickItem* item, QRectF) {
          if (QString::fromUtf8(item->metaObject()->className()).startsWith("NavDestinationTile") &&
              item->property("placement").toInt() != 0)
            tiles.push_back(item);
        });
    // The bar's own edges are left out: its rim (the track inset by 6) and the selection pill's
    // edge (from 3 outside it to 5 inside).
    const QRectF track = motion->property("trackRect").toRectF().adjusted(6, 6, -6, -6);
    const QRectF pill =
        motion->mapRectToScene(motion->property("pillRect").toRectF().translated(4, 4));
    const QRectF pillOuter = pill.adjusted(-3, -3, 3, 3), pillInner = pill.adjusted(5, 5, -5, -5);
    const auto barsOwn = [&](QPointF at) {
      return (pillOuter.contains(at) && !ui::segmentedTrackContains(pillInner, at)) ||
             !ui::segmentedTrackContains(track, motion->mapFromScene(at));
    };
    const auto lightness = [](QRgb p) {
      return int(0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p));
    };
    const double ratio = without.width() / double(window->width());
    std::string report;
    std::string worst;
    for (QQuickItem* tile : tiles) {
      const QRectF slot = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
      long counted = 0, moved = 0;
      for (int y = int(slot.top()); y < int(slot.bottom()); ++y)
        for (int x = int(slot.left()); x < int(slot.right()); ++x) {
          if (barsOwn(QPointF(x + 0.5, y + 0.5))) continue;
          const int px = int(x * ratio), py = int(y * ratio);
          if (!without.rect().contains(px, py)) continue;
          ++counted;
          if (std::abs(lightness(veilWith_.pixel(px, py)) - lightness(without.pixel(px, py))) > 20)
            ++moved;
        }
      if (counted == 0) continue;
      const double share = double(moved) / counted;
      const std::string name = tile->property("label").toString().toStdString();
      report += " \"" + name + "\" " + std::to_string(int(share * 1000) / 10.0).substr(0, 4) + "%";
      if (share > most) worst = name;
    }
    if (!worst.empty())
      return "the page shows through the glass bar at \"" + worst + "\":" + report;
    std::fprintf(stderr, "[journey] through the glass bar:%s\n", report.c_str());
    return std::string();
  }

  // Whether a found item would take a press at its centre: still there, enabled, and not
  // covered there by something else.
  static bool takesPress(QQuickWindow* window, const Found& f) {
    return f.item && f.item->isEnabled() && !coveredAt(window, f.item, f.shownRect.center());
  }

  // Whether a press at `at` would go to something that is not the item's own control: not the
  // item or in it, not around it, and not within a few levels of it (a button's mouse area
  // beside its label). A bar or sheet lying over the item is something else.
  static bool coveredAt(QQuickWindow* window, QQuickItem* item, QPointF at) {
    QQuickItem* taker = takerAt(window, at);
    if (!taker) return false;
    auto isAncestorOf = [](QQuickItem* up, QQuickItem* down) {
      for (QQuickItem* i = down; i; i = i->parentItem())
        if (i == up) return true;
      return false;
    };
    if (isAncestorOf(taker, item) || isAncestorOf(item, taker)) return false;
    QQuickItem* near = taker->parentItem();
    for (int level = 0; near && level < 3; near = near->parentItem(), ++level)
      if (isAncestorOf(near, item)) return false;
    return true;
  }

  // Whether the previous look found the same item and the window has drawn a frame since (an
  // item that moves on its own is taken where it is now); otherwise this look is remembered
  // and a frame asked for.
  bool settledAt(QQuickWindow* window, const Found& found) {
    const long drawn = drawn_.load();
    if (settleItem_ == found.item && drawn > settleDrawn_) return true;
    settleItem_ = found.item;
    settleDrawn_ = drawn;
    window->update();
    return false;
  }

  // What the driver did, in the client's log, with the topmost item there that takes a press
  // (what the click reaches).
  static void trace(const std::string& op, const Found& f, QPointF at) {
    QQuickWindow* window = clientWindow();
    QQuickItem* taker = window ? takerAt(window, at) : nullptr;
    auto name = [](QQuickItem* i) {
      if (!i) return QStringLiteral("nothing");
      QStringList chain;
      for (int depth = 0; i && depth < 4; i = i->parentItem(), ++depth)
        chain << QString::fromUtf8(i->metaObject()->className()).section(u'_', 0, 0) +
                     (i->objectName().isEmpty() ? QString() : "\"" + i->objectName() + "\"");
      return chain.join(QStringLiteral(" < "));
    };
    std::fprintf(stderr, "[journey] %s \"%s\" (%s) at %.0f,%.0f reaches %s\n", op.c_str(),
                 f.text.toUtf8().constData(), qPrintable(name(f.item)), at.x(), at.y(),
                 qPrintable(name(taker)));
  }

  void finish(const std::string& error, QQuickWindow* window) {
    nlohmann::json reply = {
        {"id", current_->value("id", 0)}, {"ok", error.empty()}, {"error", error}};
    if (frameReply_) reply["frames"] = *std::exchange(frameReply_, std::nullopt);
    if (placeReply_) reply["place"] = *std::exchange(placeReply_, std::nullopt);
    placeSeen_.clear();
    // When the command ended, before its picture, on the steady clock the journey's program
    // reads too (a bench times what the client did, not the pictures taken between steps).
    std::fprintf(stderr, "[journey] ended %d at %lld ms\n", current_->value("id", 0),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count()));
    const std::string shot = current_->value("shot", "");
    if (!shot.empty() && window) {
      // The picture shows what the user sees once what the step started has settled (a
      // dialog's fade, a page's slide).
      QEventLoop settle;
      QTimer::singleShot(300, &settle, &QEventLoop::quit);
      settle.exec();
      grabbing_ = true;
      const QImage picture = window->grabWindow();
      grabbing_ = false;
      QDir().mkpath(QFileInfo(QString::fromStdString(shot)).absolutePath());
      if (picture.isNull() || !picture.save(QString::fromStdString(shot)))
        reply["shotError"] = "the window could not be pictured";
    }
    current_.reset();
    if (veilBody_) veilBody_->setVisible(true);
    veilStage_ = 0;
    veilWith_ = QImage();
    veilLast_ = QImage();
    veilBody_ = nullptr;
    settleItem_ = nullptr;
    hoverItem_ = nullptr;
    typeProblem_.clear();
    writeLine(fd_, reply);
  }

  int fd_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer tick_;
  std::string buffer_;
  std::deque<nlohmann::json> queue_;
  std::optional<nlohmann::json> current_;
  QElapsedTimer started_;
  std::string typeProblem_;
  std::string absentLeft_;  // the unwanted texts the last look found
  bool readySent_ = false;
  bool busy_ = false;
  bool lookingDown_ = true;  // the current command's look through a scrolling area
  QPointer<QQuickWindow> counted_;
  long frames_ = 0;  // frames the window drew, the pictures left out
  bool grabbing_ = false;
  std::atomic<long> drawn_{0};  // every frame the window drew (on the render thread)
  QPointer<QQuickItem> settleItem_;  // the item the current click last found
  long settleDrawn_ = 0;
  QPointer<QQuickItem> hoverItem_;  // where the pointer was moved for the current click
  QPoint hoverAt_;
  std::optional<long> frameReply_;
  std::optional<nlohmann::json> placeReply_;  // where a "place" command found its item
  // The glass bar's measure: its stage, when it began, the first picture, the hidden pages.
  int veilStage_ = 0;
  qint64 veilAt_ = 0;
  QImage veilWith_, veilLast_;
  QPointer<QQuickItem> veilBody_;
  std::string placeSeen_;                      // where the current one last saw it
};

// A crash still ends the client with the runner's code 1, after its stack is in the log.
[[noreturn]] void crashed(int sig) {
  static const char text[] = "[journey] the client crashed; its stack:\n";
  (void)!::write(2, text, sizeof text - 1);
  void* frames[64];
  backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
  writeLine(gFd, {{"event", "crash"}, {"signal", sig}});
  ::_exit(1);
}

void logCrashes() {
  struct sigaction sa {};
  sa.sa_handler = crashed;
  sa.sa_flags = SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::sigaction(sig, &sa, nullptr);
}

}  // namespace

namespace {
// A superuser's client without the rights that override file permissions: it meets a read-only
// folder as a user's own client does.
void honourFilePermissions() {
  const char* wanted = std::getenv(kFilePermissionsVariable);
  if (!wanted || !*wanted || ::geteuid() != 0) return;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    data[cap / 32].effective &= ~(1u << (cap % 32));
    data[cap / 32].permitted &= ~(1u << (cap % 32));
    data[cap / 32].inheritable &= ~(1u << (cap % 32));
  }
  ::syscall(SYS_capset, &header, data);
}
}  // namespace

int runClient(int argc, char** argv) {
  honourFilePermissions();
  const char* fdText = std::getenv(kChannelFdVariable);
  gFd = fdText ? std::atoi(fdText) : -1;
  if (gFd < 0) return 2;
  gPrevious = qInstallMessageHandler(forwardMessage);
  // The skin a build of the client is made with, for a journey through another skin's screens.
  if (const char* skin = std::getenv(kSkinVariable); skin && *skin) ui::setBuildTimeSkinId(skin);
  runner::RunnerParts parts;
  parts.showErrorBox = [](const QString& caption, const QString& text) {
    writeLine(
        gFd,
        {{"event", "errorBox"}, {"caption", caption.toStdString()}, {"text", text.toStdString()}});
  };
  parts.runApp = [](const QStringList& arguments) {
    logCrashes();
    runner::startClient(arguments);
    (new Driver(gFd))->setParent(qApp);
  };
  return runner::runnerMain(argc, argv, std::move(parts));
}

}  // namespace vusk::journeys

#include "client_driver.moc"
