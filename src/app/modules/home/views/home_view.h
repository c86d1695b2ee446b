#pragma once

#include <QWidget>
#include <memory>

class HomeController;
class QLabel;

// The page of users without the dashboard right: the drawer beside the company's name, whatever
// the width.
class HomeView : public QWidget {
    Q_OBJECT
public:
    explicit HomeView(QWidget* parent = nullptr);
    QString companyName() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<HomeController> m_controller;
    QLabel* m_name;
};
