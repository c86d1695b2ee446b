/*
 * Holds the route names as shared constants, so that callers need not repeat the texts. Being
 * inline QString objects, they are built at start-up; another file's static initialiser cannot
 * count on them being ready.
 */
#pragma once

#include <QString>

// The names of the application's routes.
namespace AppRoutes {
inline const QString dashboard = QStringLiteral("/dashboard");
inline const QString products = QStringLiteral("/products");
inline const QString settings = QStringLiteral("/settings");
inline const QString login = QStringLiteral("/login");
inline const QString inventory = QStringLiteral("/inventory");
inline const QString users = QStringLiteral("/users");
inline const QString registration = QStringLiteral("/registration");
inline const QString home = QStringLiteral("/home");
inline const QString clients = QStringLiteral("/clients");
inline const QString report = QStringLiteral("/report");
} // namespace AppRoutes
