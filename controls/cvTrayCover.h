// The picture of a covered tray: its children composed offscreen under a cover image, put on the window
// in one copy. Shared by the trays that stop clicks while covered.
#pragma once

#include <memory>

class Bitmap;
class View;
class ViewOwner;
class iGUI;

class cvTrayCover {
public:
    cvTrayCover();
    ~cvTrayCover();
    cvTrayCover(const cvTrayCover&) = delete;
    cvTrayCover& operator=(const cvTrayCover&) = delete;

    // Pieces: cover, cover mask, window background; a missing one counts as a missing image.
    void Load(ViewOwner* owner, const View& tray, const char* const* argv, int argc);
    // Paints the tray's children into the buffer, lays the cover over them and copies the result to the
    // tray's rectangle. A tray that loaded nothing paints its children straight to the window.
    void Draw(View& tray, iGUI* port);

private:
    Bitmap* mCover = nullptr;     // not owned: the bitmap cache's
    Bitmap* mCoverMask = nullptr; // not owned
    std::unique_ptr<Bitmap> mPiece;
    std::unique_ptr<Bitmap> mBuffer;
};
