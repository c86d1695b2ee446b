#pragma once

#include "platform/core/named_enum.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// The stage of a piece, stored by index in the status rows. The names are also the keys of the
// per-stage access rights, so both order and spelling are a stored format.
enum class Stages {
    none,
    saleStaging,
    saleStagingCancelled,
    saleProduction,
    saleFG,
    saleLFG,
    saleStore1,
    saleStore2,
    saleStore3,
    saleStore4,
    saleDispatch,
    saleReject,
    saleScrap,
    purchaseStaging,
    purchaseStagingCancelled,
    purchaseStock,
    purchaseScrap,
    purchaseUsed,
    purchaseReturn,
    saleReturn,
};

template <>
struct EnumNames<Stages> {
    static constexpr std::string_view type = "Stages";
    static constexpr std::array<std::string_view, 20> names{
        "none",           "saleStaging",     "saleStagingCancelled",
        "saleProduction", "saleFG",          "saleLFG",
        "saleStore1",     "saleStore2",      "saleStore3",
        "saleStore4",     "saleDispatch",    "saleReject",
        "saleScrap",      "purchaseStaging", "purchaseStagingCancelled",
        "purchaseStock",  "purchaseScrap",   "purchaseUsed",
        "purchaseReturn", "saleReturn"};
};

// The stage family: picks a transition table and a company list. Never stored.
enum class StageType { purchase, sales };

template <>
struct EnumNames<StageType> {
    static constexpr std::string_view type = "StageType";
    static constexpr std::array<std::string_view, 2> names{"purchase", "sales"};
};

// What belongs to a stage itself, whatever a company calls it: its built-in name, its icon (a
// Material icon name) and its colour (opaque ARGB, a Material primary shade).
struct StageName {
    static QString displayName(Stages stage);
    static QString icon(Stages stage);
    static quint32 color(Stages stage);

    // Each family's stages in the order the department manager offers them; `none` is in neither.
    static inline const QList<Stages> saleValues{
        Stages::saleStaging, Stages::saleStagingCancelled, Stages::saleProduction, Stages::saleFG,
        Stages::saleLFG,     Stages::saleStore1,           Stages::saleStore2,     Stages::saleStore3,
        Stages::saleStore4,  Stages::saleDispatch,         Stages::saleReject,     Stages::saleScrap,
        Stages::saleReturn};
    static inline const QList<Stages> purchaseValues{Stages::purchaseStaging, Stages::purchaseStagingCancelled,
                                                     Stages::purchaseStock,   Stages::purchaseScrap,
                                                     Stages::purchaseUsed,    Stages::purchaseReturn};

    // sales for a stage of the sale list, purchase for every other one (`none` included).
    static StageType typeOf(Stages stage);
};

// One department of the company: a stage under the company's own name.
struct StageEntry {
    Stages stage = Stages::none;
    QString name;
    int number = 0; // the stage's index
    QString icon;
    quint32 color = 0;

    bool operator==(const StageEntry&) const = default;

    // The entry for `stage` named `name`; number, icon and colour follow from the stage.
    static StageEntry of(Stages stage, const QString& name);
};

// From a stage, the stages a piece there may move to, in order; each list begins with its key.
// A stage that is not a key has no moves at all.
struct StageTransitions {
    QList<std::pair<Stages, QList<Stages>>> entries;

    const QList<Stages>* allowedFrom(Stages from) const;
};

// The stage model. Made per use and stateless: the tables are constants, and the company's lists
// are read from the preferences on every call so that a department change is seen at once.
class InventoryStages {
public:
    static inline const QList<Stages> unselectablePurchaseStages{Stages::purchaseUsed};
    static inline const QList<Stages> unselectableSaleStages{Stages::saleDispatch, Stages::saleReturn};
    // Entering one of these from saleStaging, or being created in one, consumes the bill of
    // material; the order decides the start stage of a production without a staging department.
    static inline const QList<Stages> bomStages{Stages::saleProduction, Stages::saleFG,     Stages::saleLFG,
                                                Stages::saleStore1,     Stages::saleStore2, Stages::saleStore3,
                                                Stages::saleStore4};
    static const StageTransitions purchaseTransitions;
    static const StageTransitions saleTransitions;

    static const StageTransitions& transitionsFor(StageType type);

    bool canMoveToStage(Stages from, Stages to, StageType type) const;
    // The stage itself when it is a key of the type's table, else none.
    Stages getFirstAllowedStage(Stages stage, StageType type) const;
    const QList<Stages>& getPreDefinedSatageList(StageType type) const;

    // The company's departments, read from the preferences saleStages and purchaseStages.
    // A missing preference is an empty list; a malformed one fails the call.
    QCoro::Task<QList<StageEntry>> getCompanySaleStages() const;
    QCoro::Task<QList<StageEntry>> getCompanyPurchaseStages() const;
    // Whether either company list (sale first) has a department for the stage.
    QCoro::Task<bool> isStagePresent(Stages stage) const;
    // The company's name for the stage (sale list first, first match wins), else the built-in one.
    QCoro::Task<QString> getStageName(Stages stage) const;

    // Decodes a stored company list: a JSON array of objects with an integer "stage" (a Stages
    // index) and a text "name"; other keys are ignored. None gives an empty list. Anything else
    // fails with std::invalid_argument.
    static QList<StageEntry> stageEntriesFromJson(const std::optional<QString>& json);
    // What makes a list unfit to be the company's list of `type`: a stage of the other family
    // (or none), or a stage listed twice; none when the list is fit.
    static std::optional<QString> companyListProblem(const QList<StageEntry>& entries, StageType type);
    // stageEntriesFromJson, and a list fit for `type`; anything else fails with std::invalid_argument.
    static QList<StageEntry> companyListFromJson(const std::optional<QString>& json, StageType type);
    static bool hasStage(const QList<StageEntry>& entries, Stages stage);
    static QString stageNameIn(const QList<StageEntry>& sale, const QList<StageEntry>& purchase, Stages stage);
};
