#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace vusk::platform {

// The proxy settings of the Linux desktop, which its browsers and programs read: the part of the
// system proxy a user of this machine actually sees. `SystemProxy` drives one beside its registry
// view.
//
// Every backend keeps the values it found before its first change (in the registry emulation,
// so a crash in between does not lose them) and puts them back on release, but only while the
// desktop still shows its own proxy: a setting the user changed since is left alone.

class DesktopProxy {
 public:
  virtual ~DesktopProxy() = default;
  virtual std::string name() const = 0;
  // Points every protocol at 127.0.0.1:<port>, the bypass list beside it. False when the
  // desktop could not be changed (what could be set is put back).
  virtual bool apply(int port, const std::vector<std::string>& bypass) = 0;
  // Puts back what was found before when the desktop still shows the proxy set by apply;
  // the kept values are dropped either way. False only when putting back failed.
  virtual bool release() = 0;
};

enum class DesktopKind { Gnome, Kde, None };

// XDG_CURRENT_DESKTOP is a ":"-separated list; the first name known decides. GNOME and the
// desktops built on its settings (Unity, Cinnamon, Budgie, Pantheon, MATE) -> Gnome; KDE -> Kde.
DesktopKind desktopKindFor(const std::string& xdgCurrentDesktop);

// A desktop whose proxy settings are a list of named keys with text values.
class KeyedDesktopProxy : public DesktopProxy {
 public:
  explicit KeyedDesktopProxy(Registry& reg) : reg_(&reg) {}
  bool apply(int port, const std::vector<std::string>& bypass) override;
  bool release() override;

 protected:
  using Values = std::vector<std::pair<std::string, std::string>>;
  // The keys this backend changes, in the order they are written.
  virtual std::vector<std::string> keys() const = 0;
  // The values that put 127.0.0.1:<port> in force.
  virtual Values wanted(int port, const std::vector<std::string>& bypass) const = 0;
  // The current value; none when the key holds none. `ok` false when it could not be read.
  virtual std::optional<std::string> read(const std::string& key, bool& ok) const = 0;
  virtual bool write(const std::string& key, const std::string& value) = 0;
  virtual bool erase(const std::string& key) = 0;
  // The key of the bypass list: a user who edits only that list still has our proxy.
  virtual std::string bypassKey() const = 0;
  // Tells running programs that the settings changed.
  virtual void announce() {}

 private:
  bool putBack(const std::vector<std::pair<std::string, std::optional<std::string>>>& saved);
  // Puts the kept values back (only while the desktop still shows ours, unless told otherwise)
  // and drops them.
  bool putBackKept(bool evenIfChanged);
  bool stillOurs(const Values& ours) const;
  Registry* reg_;
};

// GNOME: `gsettings` on org.gnome.system.proxy (mode, ignore-hosts) and its http, https, ftp
// and socks children (host, port). Values are in the tool's own text form.
class GnomeDesktopProxy : public KeyedDesktopProxy {
 public:
  explicit GnomeDesktopProxy(Registry& reg = registry(), std::string tool = "gsettings")
      : KeyedDesktopProxy(reg), tool_(std::move(tool)) {}
  std::string name() const override { return "gnome"; }

 protected:
  std::vector<std::string> keys() const override;
  Values wanted(int port, const std::vector<std::string>& bypass) const override;
  std::optional<std::string> read(const std::string& key, bool& ok) const override;
  bool write(const std::string& key, const std::string& value) override;
  bool erase(const std::string& key) override;
  std::string bypassKey() const override { return "org.gnome.system.proxy ignore-hosts"; }

 private:
  std::string tool_;
};

// KDE: the "Proxy Settings" group of kioslaverc in the user's config folder (ProxyType,
// httpProxy, httpsProxy, socksProxy, NoProxyFor), written with kwriteconfig6 or kwriteconfig5
// when one is on the PATH, else in the file itself; running programs hear of it through the
// session bus signal that makes them reparse their configuration (dbus-send, when present).
class KdeDesktopProxy : public KeyedDesktopProxy {
 public:
  explicit KdeDesktopProxy(Registry& reg = registry(), std::filesystem::path configDir = {});
  std::string name() const override { return "kde"; }
  std::filesystem::path file() const { return configDir_ / "kioslaverc"; }

 protected:
  std::vector<std::string> keys() const override;
  Values wanted(int port, const std::vector<std::string>& bypass) const override;
  std::optional<std::string> read(const std::string& key, bool& ok) const override;
  bool write(const std::string& key, const std::string& value) override;
  bool erase(const std::string& key) override;
  std::string bypassKey() const override { return "NoProxyFor"; }
  void announce() override;

 private:
  bool writeFile(const std::string& key, const std::optional<std::string>& value);
  bool runTool(const std::vector<std::string>& arguments);
  std::filesystem::path configDir_;
};

// A desktop without proxy settings this client knows: nothing is changed; the first apply says
// so in one log line (the settings page's proxy-environment text is the user's way there).
class NoDesktopProxy : public DesktopProxy {
 public:
  explicit NoDesktopProxy(std::string desktop) : desktop_(std::move(desktop)) {}
  std::string name() const override { return "none"; }
  bool apply(int port, const std::vector<std::string>& bypass) override;
  bool release() override { return true; }

 private:
  std::string desktop_;
  bool told_ = false;
};

// The backend the platform setting picks. VUSK_DESKTOP_PROXY: "emulation" -> none at all (the
// registry view alone, as tests keep it); "gnome", "kde" or "none" -> that one; unset or "auto"
// -> by XDG_CURRENT_DESKTOP.
std::unique_ptr<DesktopProxy> desktopProxyFromEnvironment(Registry& reg = registry());

}  // namespace vusk::platform
