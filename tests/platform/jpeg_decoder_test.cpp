#include "platform/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstdlib>
#include <string>

#include "platform/file_io.h"

namespace {

// Pictures made by cjpeg (libjpeg-turbo's own tool) from a 16 x 8 picture whose left half is
// pure red and right half pure blue.
std::string Golden(const char* name) {
  const QString path = QStringLiteral(VELMORA_SOURCE_DIR "/tests/platform/golden/") + name;
  return ReadFileBytes(path).value_or("");
}

void ExpectPixel(const DecodedImage& image, int x, int y, int r, int g, int b) {
  SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
  const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
  ASSERT_LE(at + 3, image.rgb.size());
  EXPECT_NEAR(static_cast<unsigned char>(image.rgb[at]), r, 8);
  EXPECT_NEAR(static_cast<unsigned char>(image.rgb[at + 1]), g, 8);
  EXPECT_NEAR(static_cast<unsigned char>(image.rgb[at + 2]), b, 8);
}

TEST(DecodeJpeg, ReadsPicturesMadeByAnotherProgram) {
  struct Case {
    const char* file;
    int left[3];
    int right[3];
  };
  const Case cases[] = {
      {"red_blue.jpg", {255, 0, 0}, {0, 0, 255}},
      {"red_blue_progressive.jpg", {255, 0, 0}, {0, 0, 255}},
      // cjpeg's grey of pure red is 76, of pure blue 29.
      {"red_blue_gray.jpg", {76, 76, 76}, {29, 29, 29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = Golden(c.file);
    ASSERT_FALSE(bytes.empty());
    std::optional<DecodedImage> image = DecodeJpeg(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 8);
    EXPECT_EQ(image->rgb.size(), 16u * 8u * 3u);
    for (int y : {0, 7}) {
      ExpectPixel(*image, 1, y, c.left[0], c.left[1], c.left[2]);
      ExpectPixel(*image, 14, y, c.right[0], c.right[1], c.right[2]);
    }
  }
}

// libjpeg's own error handler ends the process; each of these would have.
TEST(DecodeJpeg, RefusesWhatIsNoPictureWithoutEndingTheProgram) {
  const std::string good = Golden("red_blue.jpg");
  ASSERT_GT(good.size(), 200u);
  std::string wrong_marker = good;
  wrong_marker[1] = '\x00';
  std::string huge = good;
  // The frame header (SOF0, FF C0) holds the height and width at offsets 5 and 7.
  const size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  huge[sof + 5] = '\x7F';
  huge[sof + 6] = '\xFF';
  std::string zero_width = good;
  zero_width[sof + 7] = '\x00';
  zero_width[sof + 8] = '\x00';

  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"html error page", "<html><body>502 Bad Gateway</body></html>"},
      {"start marker only", std::string("\xFF\xD8\xFF", 3)},
      {"header cut off", good.substr(0, 100)},
      {"not a start of image", wrong_marker},
      {"taller than allowed", huge},
      {"zero width", zero_width},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DecodeJpeg(c.bytes));
  }
}

TEST(DecodeJpeg, APictureCutShortShowsWhatArrived) {
  const std::string good = Golden("red_blue.jpg");
  // The scan data of this picture is its last 34 bytes; cut into it, past the scan header.
  std::optional<DecodedImage> image = DecodeJpeg(good.substr(0, good.size() - 8));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 16);
  EXPECT_EQ(image->rgb.size(), 16u * 8u * 3u);
}

}  // namespace
