#pragma once

#include <QImage>

#include <opencv2/core.hpp>

// The one conversion from an 8-bit gray, RGB or RGBA matrix to the toolkit's image. It copies the
// pixels, so the image stays valid whatever becomes of the matrix.
QImage to_qimage(const cv::Mat& image);
