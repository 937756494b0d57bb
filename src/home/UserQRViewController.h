#pragma once

#include "platform/ui/ViewController.h"

class QLabel;

// "我的二维码": the signed-in user's name, avatar and a QR code of the member id.
// It shows the user as they were when the page was loaded and does not refresh.
class UserQRViewController : public ViewController
{
    Q_OBJECT
public:
    explicit UserQRViewController(QWidget *parent = nullptr);

    QLabel *qrImage() const { return m_qrImage; }
    QLabel *userAvatar() const { return m_userAvatar; }
    QLabel *userName() const { return m_userName; }

    // The code's content: the member id in decimal digits ("0" without a person record).
    static QString qrContent(qint64 memberID);

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeCode();

    QLabel *m_qrImage = nullptr;
    QLabel *m_userAvatar = nullptr;
    QLabel *m_userName = nullptr;
    QString m_content;
};
