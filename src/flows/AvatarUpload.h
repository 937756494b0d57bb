#pragma once

#include <QImage>
#include <QString>
#include <functional>

// The upload part of the avatar road, shared by the profile settings and the
// personal centre: the picture is scaled to 80 x 80, uploaded as JPEG to the
// account/content server ("/fileupload/douploadimg/client"), the uploaded file is
// registered as the current user's avatar ("/index/EditUserAvatar" with the user's
// token), and the address the server hands back becomes the user's avatar_url,
// saved. A failure of either request hands over its text and changes nothing.
//
// The completion runs once, on the main thread. When the current user's token
// changed while the requests ran, the new user is left alone (userChanged).
class AvatarUpload
{
public:
    // The side of the uploaded avatar in pixels.
    static constexpr int kAvatarSide = 80;

    struct Result
    {
        bool succeeded = false;
        bool userChanged = false;
        QString avatarURL;   // the stored address on success
        QString failureText; // the client's failure text (may be null)
    };
    using Completion = std::function<void(const Result &result)>;

    static void run(const QImage &croppedImage, Completion completion);

    // The picture as it is uploaded: 80 x 80, stretched, transparent parts white
    // (JPEG keeps no transparency).
    static QImage avatarImage(const QImage &croppedImage);
};
