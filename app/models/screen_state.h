/*
 * Defines plain value records, each pairing its data members with a static kName and a constexpr
 * fields() tuple that lists those members under text names. Generic code can walk the tuple
 * without knowing the type, and whatever the tuple leaves out stays invisible to it. A new member
 * therefore needs both its declaration and an entry in fields(). The records have no methods that
 * change them and enforce no link between their members, so whoever fills one must keep its values
 * consistent.
 */
#pragma once

// The small derived records the screens watch; each is rebuilt from the runtime state and the
// settings, and a screen is notified only when the new record differs from the old one.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/app_state.h"
#include "models/enums.h"
#include "models/profile.h"
#include "models/proxy_group.h"
#include "models/record.h"

namespace vusk {

struct StartButtonSelectorState {
  bool isInit = false;
  bool hasProfile = false;
  static constexpr std::string_view kName = "StartButtonSelectorState";
  // Built from member pointers, so it needs no instance and can be evaluated at compile time; the
  // order of the entries is the order in which a walk meets the members.
  static constexpr auto fields() {
    return std::tuple{field("isInit", &StartButtonSelectorState::isInit),
                      field("hasProfile", &StartButtonSelectorState::hasProfile)};
  }
};

// The two flags and the result are independent: a record may still hold an earlier ipInfo while a
// flag is true, so readers must not take a set ipInfo to mean that the work has ended.
struct NetworkDetectionState {
  bool isLoading = false;
  bool isTesting = false;
  std::optional<IpInfo> ipInfo;
  static constexpr std::string_view kName = "NetworkDetectionState";
  static constexpr auto fields() {
    return std::tuple{field("isLoading", &NetworkDetectionState::isLoading),
                      field("isTesting", &NetworkDetectionState::isTesting),
                      field("ipInfo", &NetworkDetectionState::ipInfo)};
  }
};

struct TrayState {
  Mode mode = Mode::rule;
  std::int64_t port = 0;
  bool autoLaunch = false;
  bool systemProxy = false;
  bool tunEnable = false;
  bool isStart = false;
  // An empty optional is a state of its own, different from a locale of empty text; the same goes
  // for brightness.
  std::optional<std::string> locale;
  std::optional<Brightness> brightness;
  // Holds the whole groups and not just their names as GroupNamesState does, so the record carries
  // far more that can change.
  std::vector<Group> groups;
  // Kept beside groups and listed separately in fields(), so a new selection changes the record
  // even when the groups stay as they were.
  TextMap<std::string> selectedMap;
  static constexpr std::string_view kName = "TrayState";
  static constexpr auto fields() {
    return std::tuple{field("mode", &TrayState::mode),
                      field("port", &TrayState::port),
                      field("autoLaunch", &TrayState::autoLaunch),
                      field("systemProxy", &TrayState::systemProxy),
                      field("tunEnable", &TrayState::tunEnable),
                      field("isStart", &TrayState::isStart),
                      field("locale", &TrayState::locale),
                      field("brightness", &TrayState::brightness),
                      field("groups", &TrayState::groups),
                      field("selectedMap", &TrayState::selectedMap)};
  }
};

// The names are an ordered vector: the same names in another order make a different list.
struct ProxiesSelectorState {
  std::vector<std::string> groupNames;
  // Nothing here checks that this name occurs in groupNames, so a reader must cope with an absent
  // name and with one that is not in the list.
  std::optional<std::string> currentGroupName;
  static constexpr std::string_view kName = "ProxiesSelectorState";
  static constexpr auto fields() {
    return std::tuple{field("groupNames", &ProxiesSelectorState::groupNames),
                      field("currentGroupName", &ProxiesSelectorState::currentGroupName)};
  }
};

// The list without the current group, so moving to another group leaves this record unchanged,
// while it changes ProxiesSelectorState.
struct GroupNamesState {
  std::vector<std::string> groupNames;
  static constexpr std::string_view kName = "GroupNamesState";
  static constexpr auto fields() {
    return std::tuple{field("groupNames", &GroupNamesState::groupNames)};
  }
};

// Wraps a single vector so that the list gets a kName and fields() like the other records.
struct GroupsState {
  std::vector<Group> value;
  static constexpr std::string_view kName = "GroupsState";
  static constexpr auto fields() { return std::tuple{field("value", &GroupsState::value)}; }
};

struct ProxyGroupSelectorState {
  std::optional<std::string> testUrl;
  // Has a real type as its default, so a record that was never filled in cannot be told from a
  // Selector group by this member alone.
  GroupType groupType = GroupType::Selector;
  std::vector<Proxy> proxies;
  // Zero until it is filled in; code that divides by it or lays out by it needs a positive value
  // first.
  std::int64_t columns = 0;
  static constexpr std::string_view kName = "ProxyGroupSelectorState";
  static constexpr auto fields() {
    return std::tuple{field("testUrl", &ProxyGroupSelectorState::testUrl),
                      field("groupType", &ProxyGroupSelectorState::groupType),
                      field("proxies", &ProxyGroupSelectorState::proxies),
                      field("columns", &ProxyGroupSelectorState::columns)};
  }
};

struct ProxyState {
  bool isStart = false;
  bool systemProxy = false;
  // The same spelling is the text name in fields(), so renaming the member and its entry also
  // changes the name that generic code sees.
  std::vector<std::string> bassDomain;
  std::int64_t port = 0;
  static constexpr std::string_view kName = "ProxyState";
  static constexpr auto fields() {
    return std::tuple{
        field("isStart", &ProxyState::isStart), field("systemProxy", &ProxyState::systemProxy),
        field("bassDomain", &ProxyState::bassDomain), field("port", &ProxyState::port)};
  }
};

struct ProxyCardState {
  std::string proxyName;
  std::optional<std::string> testUrl;
  static constexpr std::string_view kName = "ProxyCardState";
  static constexpr auto fields() {
    return std::tuple{field("proxyName", &ProxyCardState::proxyName),
                      field("testUrl", &ProxyCardState::testUrl)};
  }
};

struct AppBarSearchState {
  // The text arrives by reference, so a handler that needs it after the call returns must take a
  // copy.
  Callback<void(const std::string&)> onSearch;
  bool isSearch = false;
  static constexpr std::string_view kName = "AppBarSearchState";
  static constexpr auto fields() {
    return std::tuple{field("onSearch", &AppBarSearchState::onSearch),
                      field("isSearch", &AppBarSearchState::isSearch)};
  }
};

// The count and the flag are separate: a record with isEdit true and editCount 0 is valid and
// means something other than isEdit false.
struct AppBarEditState {
  std::int64_t editCount = 0;
  bool isEdit = false;
  Callback<void()> onExit;
  static constexpr std::string_view kName = "AppBarEditState";
  static constexpr auto fields() {
    return std::tuple{field("editCount", &AppBarEditState::editCount),
                      field("isEdit", &AppBarEditState::isEdit),
                      field("onExit", &AppBarEditState::onExit)};
  }
};

// One input of a text-input dialog; the validator answers an error text or none.
struct Field {
  std::string label;
  std::string value;
  // An optional that holds an empty string still holds a value, so a validator must answer
  // nullopt, not an empty text, to report no error.
  Callback<std::optional<std::string>(const std::string&)> validator;
  static constexpr std::string_view kName = "Field";
  static constexpr auto fields() {
    return std::tuple{field("label", &Field::label), field("value", &Field::value),
                      field("validator", &Field::validator)};
  }
};

struct PlanListLoadState {
  bool isLoading = false;
  std::optional<std::string> error;
  // Independent of error, so the record can keep the time of an earlier load next to the error of
  // a later one.
  std::optional<Timestamp> loadedAt;
  // The one record here with this flag; generic code can test for the member at compile time.
  static constexpr bool kXorHash = true;
  static constexpr std::string_view kName = "PlanListLoadState";
  static constexpr auto fields() {
    return std::tuple{field("isLoading", &PlanListLoadState::isLoading),
                      field("error", &PlanListLoadState::error),
                      field("loadedAt", &PlanListLoadState::loadedAt)};
  }
};

struct ProfileOverrideStateModel {
  std::optional<ClashConfigSnippet> snippet;
  // A set is sorted and free of duplicates, so the order in which rules were picked does not
  // matter and picking one twice changes nothing.
  std::set<std::string> selectedRules;
  std::optional<OverrideData> overrideData;
  static constexpr std::string_view kName = "ProfileOverrideStateModel";
  static constexpr auto fields() {
    return std::tuple{field("snippet", &ProfileOverrideStateModel::snippet),
                      field("selectedRules", &ProfileOverrideStateModel::selectedRules),
                      field("overrideData", &ProfileOverrideStateModel::overrideData)};
  }
};

}  // namespace vusk
