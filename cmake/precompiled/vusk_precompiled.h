// The headers nearly every translation unit of the client and its tests reads: the standard
// library's containers, Qt's core types, QCoro's task, the JSON library and the model records.
// They are parsed once per build tree (cmake/VuskPrecompiled.cmake); the record headers alone
// used to take more than half of a small file's compile time.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "models/clash_config.h"
#include "models/config.h"
#include "models/domain_entities.h"
#include "models/panel_commerce.h"
#include "models/panel_support.h"
#include "models/panel_user.h"
#include "models/proxy_group.h"
#include "models/record.h"
