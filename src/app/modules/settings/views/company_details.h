#pragma once

#include "app/domain/constants.h"
#include "platform/pocketbase/record_model.h"
#include "platform/state/form_field.h"
#include "platform/state/observable.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

#include "app/widgets/hk_dialog.h"

// The company details dialog, one object per opening: in registration mode it creates the
// company record on the server and links the signed-in owner to it; in update mode it writes
// the changes of the cached company. Both keep the company logo on the record and on the device.
class CompanyDetails : public QObject {
    Q_OBJECT
public:
    CompanyDetails();

    rx::FormField companyName;
    rx::FormField address1;
    rx::FormField address2;
    rx::FormField city;
    rx::FormField state;
    rx::FormField country;
    rx::FormField pincode;
    rx::FormField gstNo;
    rx::FormField contactNo;
    rx::Rx<QByteArray> logoBytes;
    std::optional<QString> companyId;
    // Busy: a save runs or a picked logo is being made. A save pressed while the logo is being
    // made waits for it and then runs.
    rx::Rx<bool> isSaving{false};
    rx::Rx<bool> isUpdate{false};
    rx::Rx<CompanyType> companyType{CompanyType::manufacturer};

    // Makes a dialog object and opens it; completes once its dialog is open (or none opened).
    // The object goes with its dialog.
    static QCoro::Task<void> open(bool update);

    // Fills the form (update mode) and opens the dialog; completes once it is open.
    QCoro::Task<void> getDialog(bool update);
    QCoro::Task<void> registerCompany();
    // The logo step: uploads the edited logo to `record` or removes the record's logo.
    QCoro::Task<void> downloadCompany(std::optional<pb::RecordModel> record);
    // A picked image file's bytes, compressed into the logo.
    QCoro::Task<void> setLogoFromImage(QByteArray bytes);

    HkDialog* dialog() const { return m_dialog; }
    // Where a tap on the logo area takes the picture's file from: the system's picker, unless set.
    using ImageChooser = std::function<std::optional<QString>()>;
    void setImageChooser(ImageChooser chooser) { m_chooseImage = std::move(chooser); }
    // The JSON bodies sent to company_info.
    QJsonObject registrationPayload(const QString& id) const;
    QJsonObject updatePayload() const;

    static constexpr const char* logoFileName = "company_logo.png";

private:
    QList<rx::FormField*> fields();
    void fillFrom(const QJsonObject& cached);
    QCoro::Task<bool> createCompany();
    QCoro::Task<void> updateCompany();
    void showFailure(const std::exception& error);

    QPointer<HkDialog> m_dialog;
    ImageChooser m_chooseImage;
    bool m_saving = false;
    int m_logoSteps = 0;
    bool m_saveAfterLogo = false;
};
