/*
 * Builds the step table of a journey as plain data: small functions fill in a Text, others wrap
 * Texts in a Step with an operation and a time limit. Nothing here touches the client or the
 * screen; a Step only records what is to be done. The step builders go through make(), so a field
 * they leave alone keeps the default declared in Step, such as the 10 s limit. Two helpers compute
 * instead: nextLanguageOf() walks the catalogue's list and pixelAt() samples a picture.
 */
#include "journey.h"

#include <algorithm>
#include "l10n/message_catalogue.h"

namespace vusk::journeys {

Text t(const char* key, QStringList args) {
  Text text;
  text.key = QString::fromUtf8(key);
  text.args = std::move(args);
  return text;
}

Text literal(const QString& value) {
  Text text;
  text.literal = value;
  return text;
}

Text matching(const QString& regex) {
  Text text;
  text.pattern = regex;
  return text;
}

Text noted(std::string name) {
  Text text;
  text.note = std::move(name);
  return text;
}

// Takes the Text by value and hands it back, so modifiers nest: checked(partOf(t("key"))) sets
// both flags and leaves the caller's own Text as it was.
Text checked(Text text) {
  text.checked = true;
  return text;
}

Text partOf(Text text) {
  text.partial = true;
  return text;
}

Text inErrorColour(Text text) {
  text.errorColour = true;
  return text;
}

Text inNext(Text text) {
  text.inNextLanguage = true;
  return text;
}

Text nextLanguageName() {
  Text text;
  text.nextLanguageName = true;
  return text;
}

Text windowControl(const char* objectName) {
  Text text;
  text.control = QString::fromLatin1(objectName);
  return text;
}

// Wraps round: in a list of four, index 3 gives 4 % 4 = 0, the first entry. A language not in the
// list has index -1 and so also gives the first. An empty list returns the language itself, which
// keeps the modulo from dividing by zero.
QString nextLanguageOf(const QString& language) {
  const QStringList& all = catalogueLoaderNames();
  const qsizetype at = all.indexOf(language);
  return all.isEmpty() ? language : all[(at + 1) % all.size()];
}

namespace {
Step make(std::string name, Op op, std::vector<Text> texts = {}) {
  Step s;
  s.name = std::move(name);
  s.op = op;
  s.texts = std::move(texts);
  return s;
}
}  // namespace

// within() returns a reference to the temporary Step; returning by value copies it out before that
// temporary ends.
Step launch(std::string name) { return make(std::move(name), Op::launch).within(60s); }

std::vector<Step> signedInSteps() {
  return {
      launch(),
      type("email", t("xboardEmail"), QString::fromLatin1(kDemoEmail)),
      type("password", t("xboardPassword"), QString::fromLatin1(kDemoPassword)),
      click("log-in", t("xboardLogin")),
      see("home", t("uiConnect")).within(30s),
  };
}
Step see(std::string name, Text text) { return make(std::move(name), Op::see, {std::move(text)}); }
Step seeAny(std::string name, std::vector<Text> texts) {
  return make(std::move(name), Op::see, std::move(texts));
}
Step seeCount(std::string name, Text text, int count) {
  Step s = make(std::move(name), Op::see, {std::move(text)});
  s.count = count;
  return s;
}
Step gone(std::string name, Text text) {
  return make(std::move(name), Op::gone, {std::move(text)});
}
Step click(std::string name, Text text) {
  return make(std::move(name), Op::click, {std::move(text)});
}
Step secondaryClick(std::string name, Text text) {
  return make(std::move(name), Op::secondaryClick, {std::move(text)});
}
// The text to click stays in `texts`, while `shown` goes into `unless`, so the two are never mixed
// up.
Step clickUnless(std::string name, Text text, Text shown) {
  Step s = click(std::move(name), std::move(text));
  s.unless.push_back(std::move(shown));
  return s;
}
Step type(std::string name, Text field, QString value) {
  Step s = make(std::move(name), Op::type, {std::move(field)});
  s.value = std::move(value);
  return s;
}
Step press(std::string name, int key) {
  Step s = make(std::move(name), Op::press);
  s.key = key;
  return s;
}
// The check is only stored here and runs later, so whatever it captures by reference must outlive
// the step.
Step expect(std::string name, std::string what, Check check) {
  Step s = make(std::move(name), Op::expect);
  s.what = std::move(what);
  s.check = std::move(check);
  return s;
}
Step startError(std::string name, Text text) {
  return make(std::move(name), Op::startError, {std::move(text)}).within(20s);
}
Step terminate(std::string name) { return make(std::move(name), Op::terminate).within(30s); }
Step secondStart(std::string name) { return make(std::move(name), Op::secondStart).within(20s); }
Step minimise(std::string name) { return make(std::move(name), Op::minimise); }
Step windowBack(std::string name) { return make(std::move(name), Op::window); }
Step windowAway(std::string name) { return make(std::move(name), Op::windowAway); }
Step openFile(std::string name, QString path) {
  Step s = make(std::move(name), Op::openFile);
  s.value = std::move(path);
  return s;
}
Step clickAt(std::string name, double fx, double fy) {
  Step s = make(std::move(name), Op::clickAt);
  s.at = {fx, fy};
  return s;
}
Step placeOf(std::string name, Text text, std::string note) {
  Step s = make(std::move(name), Op::place, {std::move(text)});
  s.note = std::move(note);
  return s;
}
Step clientEnds(std::string name) { return make(std::move(name), Op::ends).within(30s); }

// The null test must come first: a width of 0 would give std::clamp an upper bound of -1, below
// its lower bound. Scaling by width - 1 maps 1.0 to the last pixel; at width 101, 0.5 gives x =
// 50. Fractions outside 0 to 1 land on the nearest edge.
QColor pixelAt(const QImage& picture, double fx, double fy) {
  if (picture.isNull()) return QColor(Qt::transparent);
  const int x = std::clamp(static_cast<int>(fx * (picture.width() - 1)), 0, picture.width() - 1);
  const int y = std::clamp(static_cast<int>(fy * (picture.height() - 1)), 0, picture.height() - 1);
  return picture.pixelColor(x, y);
}
Step windowHidden(std::string name) { return make(std::move(name), Op::hidden); }
// The limit grows with the hold, since a hold of 12 s could not finish within the default 10 s;
// here it gets 17 s.
Step windowStays(std::string name, std::chrono::milliseconds hold) {
  Step s = make(std::move(name), Op::stays);
  s.hold = hold;
  return s.within(hold + 5s);
}
// Unlike in the other steps, the texts here are exceptions that may stay on screen.
Step oldLanguageGone(std::string name, std::vector<Text> panelTexts) {
  return make(std::move(name), Op::oldLanguageGone, std::move(panelTexts));
}

}  // namespace vusk::journeys
