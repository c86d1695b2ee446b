/*
 * Builds the company form, fills it from the cache when updating, and saves it to the server. A
 * save passes through registerCompany, which validates, waits for a logo still being compressed
 * and then takes the create or the update path; both send the text fields first and the logo in a
 * second request. After the form is shown the object is a child of its dialog and can vanish
 * during any wait, so the coroutines hold a guarded pointer to it. m_saving and m_logoSteps hold
 * the real state of the work, and isSaving is what the button shows of it.
 */
#include "company_details.h"

#include "app/connection/pocketbase_service.h"
#include "app/connection/server_error_message.h"
#include "app/database/models/preference_db.h"
#include "app/domain/app_routes.h"
#include "app/utils/account/company.h"
#include "app/utils/utils.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/asker.h"
#include "platform/pocketbase/record_service.h"
#include "app/domain/log_categories.h"

#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QIcon>
#include <QPixmap>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Makes a validator for a form field: an empty text gives the message, and nullopt means the text
// is accepted. The message is captured by copy, so the validator can outlive the caller's string.
std::function<std::optional<QString>(const QString&)> required(const QString& message)
{
    return [message](const QString& text) -> std::optional<QString> {
        if (text.isEmpty())
            return message;
        return std::nullopt;
    };
}

QString jsonText(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Started and not awaited, as the cache writes of the dialog are.
QCoro::Task<void> storeInBackground(Preferences key, QString value)
{
    // Nobody awaits this task, so a failure has to be caught and logged here; the form carries on
    // without the cached value.
    try {
        co_await PreferenceDB::instance().putString(key, value);
    } catch (const std::exception& error) {
        qCWarning(lcSettings).noquote() << "The preference" << enumName(key) << "cannot be written:" << error.what();
    }
}

// Adds the new company to the cached signed-in user once the cache has been read.
QCoro::Task<void> linkCachedUser(QString companyId)
{
    try {
        const std::optional<QString> cached = co_await PreferenceDB::instance().getString(Preferences::userData);
        if (!cached)
            co_return;
        // The whole cached object is read, given one more key and written back, so the user's
        // other values stay as they were.
        QJsonObject user = QJsonDocument::fromJson(cached->toUtf8()).object();
        user.insert(QStringLiteral("company_id"), companyId);
        co_await PreferenceDB::instance().putString(Preferences::userData, jsonText(user));
    } catch (const std::exception& error) {
        qCWarning(lcSettings).noquote() << "The cached user cannot be linked to the company:" << error.what();
    }
}

pb::RecordService& records(const QString& collection)
{
    return PocketBaseService::instance().pb().collection(collection);
}

} // namespace

// gstNo is the one text field left out of this list: it gets no validator and may stay empty.
CompanyDetails::CompanyDetails()
    : companyName(required(QStringLiteral("Company name is required"))),
      address1(required(QStringLiteral("Company address is required"))),
      address2(required(QStringLiteral("Company address is required"))),
      city(required(QStringLiteral("City is required"))),
      state(required(QStringLiteral("State is required"))),
      country(required(QStringLiteral("Country is required"))),
      pincode(required(QStringLiteral("PIN Code is required"))),
      contactNo(required(QStringLiteral("Company contact number is required")))
{
}

// This is the list that registerCompany validates. A new field with a validator has to be added
// here too, or its rule is not checked on saving.
QList<rx::FormField*> CompanyDetails::fields()
{
    return {&companyName, &address1, &address2, &city, &state, &country, &pincode, &gstNo, &contactNo};
}

// The new object has no parent yet. getDialog hands it to the dialog, or deletes it when the
// asking screen has gone in the meantime.
QCoro::Task<void> CompanyDetails::open(bool update)
{
    auto* details = new CompanyDetails();
    return details->getDialog(update);
}

void CompanyDetails::fillFrom(const QJsonObject& cached)
{
    Company company;
    try {
        // Parsed into a local first, so a cache that cannot be read leaves every field untouched
        // and companyId unset; updateCompany then refuses to send anything.
        company = Company::fromMap(cached);
    } catch (const std::exception& error) {
        qCWarning(lcSettings).noquote() << "The cached company cannot be read:" << error.what();
        return;
    }
    companyId = company.id;
    companyName.text.set(company.companyName);
    address1.text.set(company.address1);
    address2.text.set(company.address2);
    city.text.set(company.city);
    state.text.set(company.state);
    country.text.set(company.country);
    pincode.text.set(company.pincode);
    gstNo.text.set(company.gstNo.value_or(QString()));
    contactNo.text.set(company.contactNo);
    // The cached type is a plain number. One outside the enum is ignored, which leaves the initial
    // manufacturer in place.
    if (company.type >= 0 && company.type < enumCount<CompanyType>())
        companyType.set(enumFromIndex<CompanyType>(company.type));
}

QCoro::Task<void> CompanyDetails::getDialog(bool update)
{
    QPointer<CompanyDetails> self = this;
    // Taken before the first wait, while the screen that asked for the dialog is still known; it
    // is tested again after the cache has been read.
    const rx::Owner asker = nav::askingScreen();
    isUpdate.set(update);
    // Only update mode waits before the form is built. Registration runs straight on to opening
    // the dialog.
    if (update) {
        std::optional<QJsonObject> cached;
        try {
            cached = co_await Utils::getCompanyData();
        } catch (const std::exception& error) {
            qCWarning(lcSettings).noquote() << "The cached company cannot be read:" << error.what();
        }
        if (!self)
            co_return;
        if (cached)
            fillFrom(*cached);
        const std::optional<QByteArray> logo = co_await Utils::getCompanyLogo();
        if (!self)
            co_return;
        logoBytes.set(logo.value_or(QByteArray()));
        // No dialog owns this object yet, so it has to delete itself when it gives up here.
        if (!asker.alive()) {
            deleteLater();
            co_return;
        }
    }

    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    if (!update) {
        auto* notice = new QLabel(
            QStringLiteral("You have not registered your company yet. Please register your company to continue."),
            body);
        notice->setWordWrap(true);
        column->addWidget(notice);
    }

    // The logo area: a tap picks an image; the red sign over a logo removes it.
    auto* logo = new QToolButton(body);
    logo->setObjectName(QStringLiteral("logoArea"));
    logo->setAutoRaise(true);
    logo->setMinimumSize(150, 60);
    auto* removeLogo = new QToolButton(logo);
    removeLogo->setObjectName(QStringLiteral("removeLogo"));
    removeLogo->setText(QStringLiteral("✕"));
    removeLogo->setFixedSize(20, 20);
    removeLogo->setStyleSheet(QStringLiteral("color: white; background: #d32f2f; border-radius: 10px;"));
    // Redraws the logo area from logoBytes. Empty bytes and bytes that do not decode as an image
    // both end in the "+ Add logo" state.
    const auto showLogo = [this, logo, removeLogo] {
        QPixmap image;
        if (!logoBytes().isEmpty() && image.loadFromData(logoBytes())) {
            logo->setText(QString());
            logo->setIcon(QIcon(image));
            // The picture is fitted into the square with its proportions kept: 600 by 300 becomes
            // 150 by 75.
            logo->setIconSize(image.size().scaled(150, 150, Qt::KeepAspectRatio));
            logo->setFixedSize(150, 150);
            // Placed after the area has its fixed size, since the position depends on it: 150 - 20
            // puts the sign at x = 130, in the top right corner.
            removeLogo->move(logo->width() - removeLogo->width(), 0);
            removeLogo->show();
        } else {
            logo->setIcon(QIcon());
            logo->setText(QStringLiteral("+ Add logo"));
            logo->setStyleSheet(QStringLiteral("font-size: 20px;"));
            logo->setFixedSize(150, 60);
            removeLogo->hide();
        }
    };
    logoBytes.listen(logo, showLogo);
    showLogo();
    // Only the bytes in the form are cleared, and the listener redraws the area. The record and
    // the device keep their logo until the form is saved.
    connect(removeLogo, &QToolButton::clicked, this, [this] { logoBytes.set(QByteArray()); });
    // A chooser set before the dialog opens is kept; the system picker is only the default. An
    // empty file name means the user cancelled, and becomes nullopt.
    if (!m_chooseImage)
        m_chooseImage = [logo = QPointer<QWidget>(logo)]() -> std::optional<QString> {
            const QString file =
                QFileDialog::getOpenFileName(logo, QStringLiteral("Company logo"), QString(),
                                             QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
            return file.isEmpty() ? std::nullopt : std::optional<QString>(file);
        };
    connect(logo, &QToolButton::clicked, this, [this] {
        const std::optional<QString> file = m_chooseImage();
        if (!file)
            return;
        QFile picked(*file);
        if (!picked.open(QIODevice::ReadOnly)) {
            GetViews::showSnackBar(QStringLiteral("Error processing image: ") + picked.errorString());
            return;
        }
        // Started without waiting: the click handler returns at once, and the busy sign shows
        // while the image is compressed.
        setLogoFromImage(picked.readAll());
    });
    column->addWidget(logo, 0, Qt::AlignHCenter);

    auto* grid = new QGridLayout();
    const auto field = [body](rx::FormField& input, const QString& label) {
        return new FormLineEdit(input, label, body);
    };
    // Made in the order of the form, which is the order Tab and Enter follow.
    FormLineEdit* name = field(companyName, QStringLiteral("Company Name"));
    grid->addWidget(name, 0, 0, 1, 2);
    grid->addWidget(field(address1, QStringLiteral("Company Address Line 1")), 1, 0, 1, 2);
    grid->addWidget(field(address2, QStringLiteral("Company Address Line 2")), 2, 0, 1, 2);
    grid->addWidget(field(city, QStringLiteral("City")), 3, 0);
    grid->addWidget(field(state, QStringLiteral("State")), 3, 1);
    grid->addWidget(field(country, QStringLiteral("Country")), 4, 0);
    grid->addWidget(field(pincode, QStringLiteral("PIN Code")), 4, 1);
    grid->addWidget(field(gstNo, QStringLiteral("GST #")), 5, 0);
    FormLineEdit* contact = field(contactNo, QStringLiteral("Contact No"));
    grid->addWidget(contact, 5, 1);
    column->addLayout(grid);
    // Enter in the last field saves just as the button does; registerCompany guards against both
    // starting a save.
    contact->setOnSubmit([this] { registerCompany(); });
    // The type can be chosen only at registration. An update sends the one that fillFrom took from
    // the cache.
    if (!update) {
        auto* type = new QComboBox(body);
        type->setObjectName(QStringLiteral("companyType"));
        type->setAccessibleName(QStringLiteral("Company Type"));
        // The position in this list is used directly as the enum index, in both directions, so the
        // entries must keep the order of CompanyType.
        type->addItems({QStringLiteral("Manufacturer"), QStringLiteral("Trader")});
        // Set before the signal is connected, so showing the current type does not count as a
        // choice by the user.
        type->setCurrentIndex(enumIndex(companyType()));
        connect(type, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index >= 0)
                companyType.set(enumFromIndex<CompanyType>(index));
        });
        column->addWidget(new QLabel(QStringLiteral("Company Type"), body));
        column->addWidget(type);
    }
    column->addStretch();

    auto* cancel = GetViews::dialogButton(QStringLiteral("Cancel"), true);
    auto* save = GetViews::dialogButton(update ? QStringLiteral("Update") : QStringLiteral("Register"), false);
    save->setObjectName(QStringLiteral("saveCompany"));
    save->setMinimumWidth(120);
    auto* spinner = new BusyIndicator(save);
    // The button is made at least as tall as the spinner that lies inside it.
    save->setMinimumHeight(spinner->height());
    auto* inButton = new QHBoxLayout(save);
    inButton->setContentsMargins(0, 0, 0, 0);
    inButton->addWidget(spinner, 0, Qt::AlignCenter);
    // While busy the text is emptied so that the spinner stands alone on the button; afterwards
    // the label for the mode comes back.
    const auto showSaving = [this, save, spinner, update] {
        save->setText(isSaving() ? QString() : (update ? QStringLiteral("Update") : QStringLiteral("Register")));
        spinner->setVisible(isSaving());
    };
    isSaving.listen(save, showSaving);
    showSaving();

    QWidget* parent = GetViews::frontWindow();
    m_dialog = new HkDialog(update ? QStringLiteral("Company Updation") : QStringLiteral("Company Registration"), body,
                            {cancel, save}, 500, 600, parent);
    // Closing the dialog in whatever way deletes it, and this object with it as its child. This is
    // why the coroutines below test their guarded pointer after a wait.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    // This object goes with its dialog.
    setParent(m_dialog);
    connect(cancel, &QPushButton::clicked, m_dialog, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] { registerCompany(); });
    m_dialog->resize(500, 600);
    m_dialog->open();
    name->setFocus();
}

QCoro::Task<void> CompanyDetails::setLogoFromImage(QByteArray bytes)
{
    QPointer<CompanyDetails> self = this;
    // Counts the images being compressed, since a second one may be picked before the first is
    // done. With two running the count is 2; the first to finish lowers it to 1 and leaves, and
    // the second reaches 0 and ends the busy state.
    ++m_logoSteps;
    isSaving.set(true);
    try {
        QCoro::Task<QByteArray> compressing = Utils::compressAndResizeImage(std::move(bytes));
        QByteArray compressed = co_await std::move(compressing);
        if (!self)
            co_return;
        // Setting the bytes redraws the logo area through its listener. If compressing throws
        // instead, the previous logo stays.
        logoBytes.set(std::move(compressed));
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        GetViews::showSnackBar(QStringLiteral("Error processing image: ") + QString::fromUtf8(error.what()));
    }
    if (--m_logoSteps > 0)
        co_return;
    // A save may be running beside the logo step, so busy falls back to m_saving and not simply to
    // false.
    isSaving.set(m_saving);
    // A save pressed meanwhile was waiting for the logo; it goes ahead with what the step left.
    if (std::exchange(m_saveAfterLogo, false))
        registerCompany();
}

QJsonObject CompanyDetails::registrationPayload(const QString& id) const
{
    // Starts from the update body and replaces gst_no: an empty number is sent as an empty string
    // at registration, but as null in an update.
    QJsonObject body = updatePayload();
    body.insert(QStringLiteral("id"), id);
    body.insert(QStringLiteral("gst_no"), gstNo.text().trimmed());
    return body;
}

// Texts are trimmed here and not in the form, so " Pune " is sent as "Pune" while the field keeps
// what was typed. The type travels as its enum index.
QJsonObject CompanyDetails::updatePayload() const
{
    const QString gst = gstNo.text().trimmed();
    return QJsonObject{{QStringLiteral("company_name"), companyName.text().trimmed()},
                       {QStringLiteral("address_1"), address1.text().trimmed()},
                       {QStringLiteral("address_2"), address2.text().trimmed()},
                       {QStringLiteral("city"), city.text().trimmed()},
                       {QStringLiteral("state"), state.text().trimmed()},
                       {QStringLiteral("country"), country.text().trimmed()},
                       {QStringLiteral("pincode"), pincode.text().trimmed()},
                       {QStringLiteral("gst_no"), gst.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(gst)},
                       {QStringLiteral("contact_no"), contactNo.text().trimmed()},
                       {QStringLiteral("extra_info"), QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("type"), enumIndex(companyType())}};
}

QCoro::Task<void> CompanyDetails::registerCompany()
{
    QPointer<CompanyDetails> self = this;
    // Enter in the last field and a click on the button both start it: the second start while
    // the first still waits for the server is refused, so one company is made.
    if (m_saving || !rx::validateForm(fields()))
        co_return;
    if (m_logoSteps > 0) {
        // The logo being made is part of what is saved: the save follows it.
        m_saveAfterLogo = true;
        co_return;
    }
    m_saving = true;
    isSaving.set(true);
    if (!isUpdate()) {
        const bool done = co_await createCompany();
        if (!self)
            co_return;
        // On failure createCompany has already shown its message; the dialog stays open with the
        // typed values.
        if (done) {
            if (m_dialog)
                m_dialog->accept();
            nav::Navigator::instance().offAllNamed(AppRoutes::dashboard);
            GetViews::showSnackBar(QStringLiteral("Company is register successfully"));
        }
    } else {
        // This path closes the dialog and shows its messages itself, so there is no result to look
        // at.
        co_await updateCompany();
        if (!self)
            co_return;
    }
    m_saving = false;
    // A logo picked during the save may still be in work; the button then stays busy until
    // setLogoFromImage finishes.
    isSaving.set(m_logoSteps > 0);
}

// Creates the company record, then links the signed-in user to it. The result is true only when
// both requests have succeeded. The created record is kept outside the try block, so the logo step
// can still run when a later request fails.
QCoro::Task<bool> CompanyDetails::createCompany()
{
    QPointer<CompanyDetails> self = this;
    std::optional<pb::RecordModel> created;
    bool linked = false;
    try {
        auto& store = PocketBaseService::instance().pb().authStore();
        const QString ownerId = store.model() ? store.model()->id : QString();
        // The record's id is made on the device, 15 characters long, and sent with the body.
        QJsonObject payload = registrationPayload(Utils::generateRandomString(15));
        // The server lets an owner attach only to a company that names them.
        payload.insert(QStringLiteral("owner"), ownerId);
        created = co_await records(QStringLiteral("company_info")).create(payload);
        pb::RecordModel company = *created;
        QJsonObject cached = company.toJson();
        cached.insert(QStringLiteral("id"), company.id);
        // Neither cache write is awaited, so the link request below does not wait for the device's
        // storage. Both tasks get their own copies of the values.
        storeInBackground(Preferences::companyData, jsonText(cached));
        linkCachedUser(company.id);
        const QJsonObject link{{QStringLiteral("company_id"), company.id}};
        const pb::RecordModel owner = co_await records(QStringLiteral("users")).update(ownerId, link);
        // The rights checks and the users the owner creates next read the linked record.
        store.save(store.token(), owner);
        linked = true;
    } catch (const std::exception& error) {
        if (self)
            showFailure(error);
    }
    if (!self)
        co_return false;
    // With no record created this returns at once. Otherwise the logo is sent now, because
    // uploading it needs the record's id.
    co_await downloadCompany(created);
    co_return linked;
}

QCoro::Task<void> CompanyDetails::updateCompany()
{
    QPointer<CompanyDetails> self = this;
    try {
        const std::optional<QString> cached = co_await PreferenceDB::instance().getString(Preferences::companyData);
        if (!self)
            co_return;
        // companyId is set only by fillFrom, so it is missing when the cache was absent or
        // unreadable as the form opened.
        if (!cached || !companyId) {
            // Nothing to send the changes to: say so rather than let the button do nothing.
            GetViews::showSnackBar(
                QStringLiteral("The company details on this device cannot be read; sign in again to update them"));
            co_return;
        }
        const QJsonObject payload = updatePayload();
        pb::RecordModel updated = co_await records(QStringLiteral("company_info")).update(*companyId, payload);
        if (!self)
            co_return;
        // The logo step catches its own errors. A logo that fails to upload therefore does not
        // stop the changed fields from being cached and the dialog from closing.
        co_await downloadCompany(updated);
        if (!self)
            co_return;
        QJsonObject stored = updated.toJson();
        stored.insert(QStringLiteral("id"), updated.id);
        storeInBackground(Preferences::companyData, jsonText(stored));
        if (m_dialog)
            m_dialog->accept();
        GetViews::showSnackBar(QStringLiteral("Company updated successfully"));
    } catch (const std::exception& error) {
        if (self)
            showFailure(error);
    }
}

void CompanyDetails::showFailure(const std::exception& error)
{
    qCWarning(lcSettings).noquote() << "The company cannot be saved:" << error.what();
    // The server's message about a single field is preferred, as it tells the user what to
    // correct; the general text is used when there is none.
    GetViews::showSnackBar(ServerErrorMessage::firstFieldMessage(error).value_or(ServerErrorMessage::forError(error)));
}

// Brings the record's logo in line with the form: bytes present are uploaded, empty bytes remove
// the stored file. Errors end here and are not passed on to the caller.
QCoro::Task<void> CompanyDetails::downloadCompany(std::optional<pb::RecordModel> record)
{
    if (!record)
        co_return;
    QPointer<CompanyDetails> self = this;
    // Copied before the first wait, because the object may be gone by the time the bytes are
    // written to the device.
    const QByteArray bytes = logoBytes();
    if (!bytes.isEmpty()) {
        try {
            const QList<pb::FilePart> files{
                pb::FilePart{QStringLiteral("logo"), bytes, QString::fromLatin1(logoFileName)}};
            const QJsonObject noFields;
            co_await records(QStringLiteral("company_info")).update(record->id, noFields, files);
            // Reached only once the server has taken the file, since a failed upload throws past
            // it. The removal below keeps the same order.
            co_await Utils::saveCompanyLogo(bytes);
        } catch (const std::exception& error) {
            qCWarning(lcSettings).noquote() << "The company logo was not uploaded:" << error.what();
        }
        co_return;
    }
    // A record without a logo key has nothing to remove, so no request is sent.
    const QJsonValue stored = record->data.value(QStringLiteral("logo"));
    if (stored.isUndefined())
        co_return;
    try {
        // In PocketBase a field name followed by a minus sign removes the listed files from that
        // field, so the stored name is sent back as the value.
        const QJsonObject removal{{QStringLiteral("logo-"), QJsonArray{stored}}};
        co_await records(QStringLiteral("company_info")).update(record->id, removal);
        co_await Utils::deleteCompanyLogo();
    } catch (const std::exception& error) {
        qCWarning(lcSettings).noquote() << "The company logo was not removed:" << error.what();
        // The warning is logged in any case, but the user is told only while the form still
        // exists.
        if (self) {
            GetViews::showSnackBar(QStringLiteral("Error while updating company logo"));
            isSaving.set(false);
        }
    }
}
