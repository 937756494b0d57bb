#include "flows/AvatarUpload.h"

#include "model/UserInfoModel.h"
#include "net/KXNetworkManager.h"
#include "util/QWUtils.h"

#include <QPainter>

QImage AvatarUpload::avatarImage(const QImage &croppedImage)
{
    const QImage scaled = QWUtils::scaleImage(croppedImage, QSize(kAvatarSide, kAvatarSide));
    QImage flat(scaled.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, scaled);
    painter.end();
    return flat;
}

void AvatarUpload::run(const QImage &croppedImage, Completion completion)
{
    const QString token = UserInfoModel::sharedInstance()->token;
    auto finish = [completion](const Result &result) {
        if (completion)
            completion(result);
    };
    auto fail = [finish](const QString &text) {
        Result result;
        result.failureText = text;
        finish(result);
    };
    KXNetworkManager::uploadImage(
        avatarImage(croppedImage),
        [token, finish, fail](const QString &filePath) {
            KXNetworkManager::setUserAvatarWithToken(
                token, filePath,
                [token, finish](const QString &avatar) {
                    Result result;
                    result.succeeded = true;
                    result.avatarURL = avatar;
                    UserInfoModel *user = UserInfoModel::sharedInstance();
                    if (user->token != token) {
                        result.userChanged = true;
                    } else {
                        user->avatar_url = avatar;
                        user->saveOrUpdate();
                    }
                    finish(result);
                },
                fail);
        },
        fail);
}
