#pragma once

#include "preview/preview_geometry.h"

#include <QImage>

#include <opencv2/core.hpp>

class QWidget;

// A widget's size in logical pixels, or that of a pane before its first layout.
plumvera::Size reported_size(const QWidget* widget);

// A copy of the image for showing at a logical size, with as many pixels as the screen shows
// there, marked with its device pixel ratio.
QImage screen_picture(const cv::Mat& image, plumvera::Size logical, double ratio);

inline plumvera::Size size_of(const cv::Mat& image)
{
    return { image.cols, image.rows };
}
