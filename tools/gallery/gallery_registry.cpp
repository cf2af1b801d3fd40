/*
 * Keeps the gallery's pages in registration order, finds them by id, and matches the
 * comma-separated globs that select pages and states. A page is checked in full before it is
 * stored, so a refused one leaves the registry unchanged.
 */
#include "gallery_registry.h"

#include <fnmatch.h>

#include <set>
#include <stdexcept>

namespace vusk::gallery {

QString toString(Needs needs) {
  switch (needs) {
    case Needs::nothing:
      return QStringLiteral("nothing");
    case Needs::signedIn:
      return QStringLiteral("signed in");
    case Needs::connected:
      return QStringLiteral("connected");
  }
  return QStringLiteral("nothing");
}

void GalleryRegistry::add(GalleryPage page) {
  if (page.id.isEmpty()) throw std::invalid_argument("gallery page without an id");
  if (find(page.id))
    throw std::invalid_argument("gallery page registered twice: " + page.id.toStdString());
  if (page.states.empty())
    throw std::invalid_argument("gallery page without states: " + page.id.toStdString());
  std::set<QString> names;
  for (const GalleryState& s : page.states) {
    // Page id and state name together name the picture file, so a repeated name would overwrite an
    // earlier shot.
    if (s.name.isEmpty() || !names.insert(s.name).second)
      throw std::invalid_argument("gallery page " + page.id.toStdString() +
                                  ": empty or repeated state name '" + s.name.toStdString() + "'");
  }
  // Growing the vector may move its pages: pointers from find() hold only until the next add().
  pages_.push_back(std::move(page));
}

const GalleryPage* GalleryRegistry::find(const QString& id) const {
  for (const GalleryPage& p : pages_)
    if (p.id == id) return &p;
  return nullptr;
}

GalleryState plainState(QString name, QVariantMap initial) {
  GalleryState s;
  s.name = std::move(name);
  s.initial = std::move(initial);
  return s;
}

bool globMatches(const QString& pattern, const QString& text) {
  const QByteArray name = text.toUtf8();
  // Parts are not trimmed: "a*, b" tries "a*", then " b" with its space. With flags 0, * also
  // matches a slash.
  for (const QString& one : pattern.split(QLatin1Char(',')))
    if (::fnmatch(one.toUtf8().constData(), name.constData(), 0) == 0) return true;
  return false;
}

}  // namespace vusk::gallery
