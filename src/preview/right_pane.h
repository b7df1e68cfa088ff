#pragma once

#include <QFrame>

#include <opencv2/core.hpp>

#include <vector>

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
    // The pictures on the card: one once a bitmap is shown.
    const std::vector<QLabel*>& pictures() const { return pictures_; }
    // The bitmap shown; empty while the hint is.
    const cv::Mat& bitmap() const { return bitmap_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void remove_pictures();

    QGridLayout* layout_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* hint_ = nullptr;
    std::vector<QLabel*> pictures_;
    cv::Mat bitmap_; // the bitmap shown, sharing the caller's pixels
};
