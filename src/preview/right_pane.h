#pragma once

#include <QFrame>

#include <opencv2/core.hpp>

class QGridLayout;
class QLabel;

// The right card: the traced bitmap, fitted to the card and fitted again when the card changes
// size; until there is one, a hint.
class RightPane : public QFrame
{
public:
    explicit RightPane(QWidget* parent = nullptr);

    void show_bitmap(const cv::Mat& bitmap);
    // Back to the hint, as at start.
    void clear();

    QLabel* hint() const { return hint_; }
    QLabel* title() const { return title_; }
    // The one label that shows the bitmap: hidden while the hint is shown.
    QLabel* picture() const { return picture_; }
    // The bitmap shown; empty while the hint is.
    const cv::Mat& bitmap() const { return bitmap_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit_to_card();

    QGridLayout* layout_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* picture_ = nullptr;
    cv::Mat bitmap_; // the bitmap shown, sharing the caller's pixels
};
