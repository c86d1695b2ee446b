/*
 * Turns an icon name into a character that can be drawn as text, by a lookup in one fixed table
 * with a bullet for names the table lacks.
 */
#include "drawer_icons.h"

#include <QHash>

QString DrawerIcons::glyph(const QString& materialName)
{
    // Built at the first call and kept for the life of the program, so later calls only look up.
    // Several names may share a glyph (business, store and store_mall_directory all give ▣), so a
    // glyph cannot be turned back into its name. A new icon needs only a new row here.
    static const QHash<QString, QString> glyphs{
        {QStringLiteral("home"), QStringLiteral("⌂")},
        {QStringLiteral("add"), QStringLiteral("+")},
        {QStringLiteral("output"), QStringLiteral("↦")},
        {QStringLiteral("input"), QStringLiteral("↤")},
        {QStringLiteral("people"), QStringLiteral("☺")},
        {QStringLiteral("business"), QStringLiteral("▣")},
        {QStringLiteral("inventory"), QStringLiteral("▤")},
        {QStringLiteral("arrow_downward"), QStringLiteral("↓")},
        {QStringLiteral("layers"), QStringLiteral("≡")},
        {QStringLiteral("arrow_right_alt"), QStringLiteral("→")},
        {QStringLiteral("local_shipping"), QStringLiteral("➤")},
        {QStringLiteral("view_agenda"), QStringLiteral("☰")},
        {QStringLiteral("print"), QStringLiteral("▨")},
        {QStringLiteral("history"), QStringLiteral("↺")},
        {QStringLiteral("bar_chart"), QStringLiteral("▥")},
        // A register of pages; a bare rectangle reads as a glyph the font lacks.
        {QStringLiteral("document_scanner"), QStringLiteral("☷")},
        {QStringLiteral("stacked_bar_chart"), QStringLiteral("▦")},
        {QStringLiteral("settings"), QStringLiteral("⚙")},
        // The stages' icons.
        {QStringLiteral("help_outline"), QStringLiteral("?")},
        {QStringLiteral("schedule"), QStringLiteral("◷")},
        {QStringLiteral("cancel"), QStringLiteral("✕")},
        {QStringLiteral("build"), QStringLiteral("⚒")},
        {QStringLiteral("store"), QStringLiteral("▣")},
        {QStringLiteral("store_mall_directory"), QStringLiteral("▣")},
        {QStringLiteral("inventory_2"), QStringLiteral("▤")},
        {QStringLiteral("delete"), QStringLiteral("✗")},
        {QStringLiteral("check_circle"), QStringLiteral("✓")},
        {QStringLiteral("undo"), QStringLiteral("↶")},
    };
    // The match is exact and case-sensitive: "home" gives ⌂, but "Home" or an empty name gives the
    // bullet, so an entry with an unknown icon still has a mark before it.
    return glyphs.value(materialName, QStringLiteral("•"));
}
