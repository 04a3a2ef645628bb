// What the window draws: text inside its rect, tints, hidden objects, letterboxing, fullscreen without
// a window manager, the caches, pictures that do not decode, and pictures turned, nine-sliced or
// shown in part.

#include <SDL_image.h>

#include <fstream>

#include "platform/core/ui/Image.h"
#include "platform/core/ui/Label.h"
#include "platform/sdl/FontLocator.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SpriteCache.h"
#include "platform/sdl/TextCache.h"
#include "tests/sdl/WindowFixture.h"
#include "tests/sdl/X11WindowSize.h"

namespace kf::test {
namespace {

// Camera centred on the world origin, 5 units above and below: 108 canvas units a world unit.
constexpr const char* PROBES = R"({"objects": [
  {"name": "Cam", "components": [{"type": "Camera", "halfHeight": 5, "background": [0, 0, 0.5, 1]}]},
  {"name": "Tinted", "position": [0, 0], "size": [2, 2],
   "components": [{"type": "Image", "sprite": "Sprites/Block", "color": [1, 0, 0, 1]}]},
  {"name": "Plain", "position": [-5, 0], "size": [2, 2],
   "components": [{"type": "Image", "sprite": "Sprites/Block"}]},
  {"name": "Hidden", "active": false, "position": [5, 3], "size": [2, 2],
   "components": [{"type": "Image", "color": [1, 0, 1, 1]}]},
  {"name": "Hidden Parent", "active": false, "children": [
    {"name": "Shown Child", "position": [5, -3], "size": [2, 2],
     "components": [{"type": "Image", "color": [1, 0, 1, 1]}]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Text", "position": [480, 860], "size": [640, 200],
     "components": [{"type": "Label", "text": "かな<b>漢字</b>", "fontSize": 120, "color": [0, 1, 0, 1]}]},
    {"name": "Corner", "position": [0, 0], "size": [100, 100], "pivot": [0, 0],
     "components": [{"type": "Image", "color": [1, 1, 0, 1]}]}]}
]})";

bool Green(Rgb p) {
    return p.g > 120 && p.r < 90 && p.b < 90;
}
bool Magenta(Rgb p) {
    return p.r > 200 && p.b > 200 && p.g < 80;
}
// Frames for a still item to settle into the kept layer, with the layer painted.
int RendererSettle() {
    return SdlRenderer::SETTLED_FRAMES + static_cast<int>(SdlRenderer::REBUILD_FRAMES) + 2;
}
bool Black(Rgb p) {
    return p.r == 0 && p.g == 0 && p.b == 0;
}

TEST_F(WindowTest, LabelTextDrawsInsideItsRect) {
    Open(PROBES);
    Capture();
    // Canvas (160..800, 760..960) at half scale, y down: (80..400, 60..160).
    int inside = Count(Green, 80, 60, 400, 160);
    int outside = Count(Green, 0, 0, width, height) - inside;
    EXPECT_GT(inside, 2000);
    EXPECT_EQ(outside, 0);
}

TEST_F(WindowTest, TintMultipliesTheSpriteAndWorldObjectsSitWhereTheCameraPutsThem) {
    Open(PROBES);
    Capture();
    // World (0, 0) is the window's centre; (-5, 0) is 5 * 108 canvas units to the left.
    Rgb tinted = At(480, 270);
    Rgb plain = At(480 - 270, 270);
    EXPECT_GT(tinted.r, 180);
    EXPECT_LT(tinted.g, 40);
    EXPECT_LT(tinted.b, 40);
    EXPECT_GT(plain.g, 180) << "the untinted sprite keeps its light face";
}

TEST_F(WindowTest, HiddenObjectsAndChildrenOfHiddenObjectsDrawNothing) {
    Open(PROBES);
    Capture();
    EXPECT_EQ(Count(Magenta, 0, 0, width, height), 0);
    engine->Find("Hidden", true)->SetActive(true);
    Capture();
    EXPECT_GT(Count(Magenta, 0, 0, width, height), 1000) << "shown again, it draws";
}

struct Letterbox {
    int w, h;
};
class LetterboxTest : public WindowTest, public ::testing::WithParamInterface<Letterbox> {};

TEST_P(LetterboxTest, KeepsTheCanvasRatioWithBlackBars) {
    Letterbox size = GetParam();
    Open(PROBES, size.w, size.h);
    Capture();
    ASSERT_EQ(width, size.w);
    ASSERT_EQ(height, size.h);
    // The canvas is the part that is not black: measure it along its middle lines, where the
    // background shows at the edges.
    int left = 0;
    while (left < width && Black(At(left, height / 2)))
        ++left;
    int top = 0;
    while (top < height && Black(At(width / 2, top)))
        ++top;
    int canvasW = width - 2 * left;
    int canvasH = height - 2 * top;
    ASSERT_GT(canvasW, 0);
    ASSERT_GT(canvasH, 0);
    EXPECT_NEAR(static_cast<double>(canvasW) / canvasH, 16.0 / 9.0, 0.02);
    EXPECT_TRUE(left == 0 || top == 0) << "bars on two sides only";
    EXPECT_TRUE(Black(At(0, 0))) << "a corner of the window is a bar";
    // The canvas's bottom-left corner square sits at the corner of the canvas, not the window.
    Rgb corner = At(left + 2, height - top - 3);
    EXPECT_GT(corner.r, 200);
    EXPECT_GT(corner.g, 200);
    EXPECT_LT(corner.b, 60);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LetterboxTest, ::testing::Values(Letterbox{1000, 400}, Letterbox{500, 800}));

// Nothing resizes a fullscreen window on a display without a window manager: the frame must still
// be drawn for the window as it really is, and cover all of it.
TEST_F(WindowTest, FullscreenWithoutAWindowManagerDrawsOverTheWholeWindow) {
    Open(R"({"objects": [
      {"name": "Cam", "components": [{"type": "Camera", "halfHeight": 5, "background": [0, 0.5, 0, 1]}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Corner", "position": [1920, 1080], "size": [100, 100], "pivot": [1, 1],
         "components": [{"type": "Image", "color": [1, 1, 0, 1]}]}]}
    ]})",
         WIDTH, HEIGHT, true);
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    if (desktop.w == WIDTH && desktop.h == HEIGHT) GTEST_SKIP() << "the display is the window's own size";
    SDL_Point real = RealWindowSize(front->Window());
    ASSERT_GT(real.x, 0) << "the X window's size could not be read";
    EXPECT_EQ(real.x, desktop.w);
    EXPECT_EQ(real.y, desktop.h);
    EXPECT_EQ(engine->ScreenSize().x, static_cast<float>(real.x));
    EXPECT_EQ(engine->ScreenSize().y, static_cast<float>(real.y));

    Capture();
    ASSERT_EQ(width, real.x);
    ASSERT_EQ(height, real.y);
    // The upper-right quarter is the part a frame drawn from the lower-left corner of a smaller
    // window misses (it reads back black): the canvas's share of it is all background or corner.
    auto background = [](Rgb p) { return p.r < 30 && p.g > 100 && p.g < 155 && p.b < 30; };
    auto corner = [](Rgb p) { return p.r > 200 && p.g > 200 && p.b < 60; };
    SDL_Rect canvas = front->CanvasViewport();
    SDL_Rect quarter{width / 2, 0, width - width / 2, height / 2};
    SDL_Rect shown{};
    ASSERT_TRUE(SDL_IntersectRect(&canvas, &quarter, &shown)) << "the canvas reaches the upper-right quarter";
    ASSERT_GT(shown.w * shown.h, quarter.w * quarter.h / 2);
    EXPECT_EQ(Count([&](Rgb p) { return background(p) || corner(p); }, shown.x, shown.y, shown.x + shown.w,
                    shown.y + shown.h),
              shown.w * shown.h);
    EXPECT_TRUE(corner(At(canvas.x + canvas.w - 3, canvas.y + 2)))
        << "the canvas's top-right square is at the window's top right";
}

TEST_F(WindowTest, LabelsRasteriseOnceAndAgainOnlyWhenTheirTextChanges) {
    Open(PROBES);
    auto& texts = front->Texts();
    Capture();
    std::uint64_t settled = texts.RasterCount();
    for (int i = 0; i < 5; ++i) {
        engine->Step(FRAME);
        Capture();
    }
    EXPECT_EQ(texts.RasterCount(), settled);
    auto* label = engine->Find("Canvas/Text")->GetComponent<Label>();
    label->SetColor({1, 0, 0, 1});
    Capture();
    EXPECT_EQ(texts.RasterCount(), settled) << "a colour change is a tint";
    label->SetText("ラーメン");
    Capture();
    Capture();
    EXPECT_EQ(texts.RasterCount(), settled + 1);
}

TEST_F(WindowTest, ASteadyScreenIsPaintedAgainOnlyWhenWhatItShowsChanges) {
    Open(PROBES);
    // The window's own events (shown, exposed) ask for paints at first; then the screen settles.
    std::uint64_t before = 0;
    for (int i = 0; i < 20; ++i) {
        before = front->PresentCount();
        front->RunOneFrame();
        if (front->PresentCount() == before) break;
    }
    before = front->PresentCount();
    for (int i = 0; i < 3; ++i)
        front->RunOneFrame();
    EXPECT_EQ(front->PresentCount(), before) << "nothing changed, nothing painted";
    engine->Find("Canvas/Text")->GetComponent<Label>()->SetColor({1, 0, 1, 1});
    front->RunOneFrame();
    EXPECT_EQ(front->PresentCount(), before + 1) << "a new colour is painted";
    engine->Find("Hidden", true)->SetActive(true);
    front->RunOneFrame();
    EXPECT_EQ(front->PresentCount(), before + 2) << "an object shown is painted";
    front->RunOneFrame();
    EXPECT_EQ(front->PresentCount(), before + 2);
}

TEST_F(WindowTest, ManyTextSizesInOneFrameAllRasterise) {
    // A resize brings every label a new size at once: more open font sizes than the cache keeps.
    Open(PROBES);
    for (int px = 8; px < 60; ++px) {
        TextCache::Key key;
        key.text = "かな<b>漢字</b> kana";
        key.pixelSize = px;
        const auto& text = front->Texts().Get(key);
        EXPECT_NE(text.texture, nullptr) << px;
        EXPECT_GT(text.height, px / 2) << px;
    }
    Capture();
    EXPECT_GT(Count(Green, 80, 60, 400, 160), 2000);
}

TEST_F(WindowTest, TheFontIsTheJapaneseFace) {
    auto face = FontLocator::Find("ja", false);
    ASSERT_TRUE(face.has_value()) << "no font covers Japanese";
    if (face->family.find("Noto Sans CJK") != std::string::npos) {
        // In the collection the JP face comes first; index 2 would draw Chinese shapes.
        EXPECT_NE(face->family.find("JP"), std::string::npos) << face->family;
        EXPECT_EQ(face->index, 0);
    }
}

// A label that grows in (the kanji) or pulses is scaled by the renderer from one raster, and is
// measured at every size it passes through without being rasterised for it; bold text is the
// Japanese face emboldened, so it opens no second face.
TEST_F(WindowTest, TextThatGrowsOrPulsesRasterisesOnce) {
    Open(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Kanji", "position": [960, 540], "size": [420, 340],
       "components": [{"type": "Label", "text": "学校", "fontSize": 170, "bold": true, "wrap": true,
                       "shrinkToFit": true, "maxLines": 2, "color": [1, 1, 1, 1]}]}]}]})");
    Capture();
    std::uint64_t before = front->Texts().RasterCount();
    Object* kanji = engine->Find("Canvas/Kanji");
    for (int f = 1; f <= 21; ++f) {
        kanji->SetScale(static_cast<float>(f) / 21.0f);
        Capture();
    }
    EXPECT_LE(front->Texts().RasterCount() - before, 1u) << "growing from nothing to its size";
    before = front->Texts().RasterCount();
    for (float scale : {1.04f, 1.08f, 1.12f, 1.16f, 1.2f, 1.16f, 1.12f, 1.08f, 1.04f, 1.0f}) {
        kanji->SetScale(scale);
        Capture();
    }
    EXPECT_LE(front->Texts().RasterCount() - before, 1u) << "a pulse to 1.2 and back";
    EXPECT_EQ(front->Texts().OpenFaces(), 1) << "bold opens no face of its own";
}

// Names come from players: an emoji, Hebrew or a combining mark must not draw as the missing-glyph
// box. Each character is drawn alone beside that box (an unassigned code point) and must look
// unlike it; a combining acute on "e" sits on the letter as the precomposed "é" does.
TEST_F(WindowTest, NamesWithEmojiHebrewAndCombiningMarksDrawTheirCharacters) {
    if (!FontLocator::FindFor(U'\U0001F600') || !FontLocator::FindFor(U'ש'))
        GTEST_SKIP() << "no installed font has emoji and Hebrew (fonts-noto-color-emoji, fonts-noto-core)";
    const char* const SHOWN[] = {"\u0378", "😀", "ש", "e\u0301", "\u00e9", "e"};
    std::string json = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)";
    for (int i = 0; i < 6; ++i) {
        json += std::string(i ? "," : "") + R"({"name": "L)" + std::to_string(i) + R"(", "position": [)" +
                std::to_string(160 + 320 * i) +
                R"(, 540], "size": [300, 300], "components": [{"type": "Label",
                "richText": false, "fontSize": 160, "color": [1, 1, 1, 1], "text": ")" +
                SHOWN[i] + R"("}]})";
    }
    Open(json + "]}]}");
    Capture();
    // Window pixels of label i's square (the canvas is drawn at half size).
    auto ink = [&](int i, int dx, int dy) {
        Rgb p = At(80 + 160 * i + dx, 270 + dy);
        return p.r + p.g > 250;
    };
    struct Box {
        int x0 = 1000, y0 = 1000, x1 = -1000, y1 = -1000;
    };
    auto box = [&](int i) {
        Box b;
        for (int dy = -75; dy < 75; ++dy)
            for (int dx = -75; dx < 75; ++dx)
                if (ink(i, dx, dy))
                    b = {std::min(b.x0, dx), std::min(b.y0, dy), std::max(b.x1, dx), std::max(b.y1, dy)};
        return b;
    };
    ASSERT_GT(box(0).x1, box(0).x0) << "the missing-glyph box draws";
    for (int i : {1, 2}) {
        int differ = 0;
        for (int dy = -75; dy < 75; ++dy)
            for (int dx = -75; dx < 75; ++dx)
                differ += ink(i, dx, dy) != ink(0, dx, dy) ? 1 : 0;
        EXPECT_GT(differ, 300) << SHOWN[i] << " draws as the missing-glyph box";
    }
    Box decomposed = box(3);
    Box precomposed = box(4);
    Box letter = box(5);
    EXPECT_LE(std::abs((decomposed.x1 - decomposed.x0) - (precomposed.x1 - precomposed.x0)), 4)
        << "the mark is drawn on its letter, not beside it";
    EXPECT_LT(decomposed.y0, letter.y0 - 5) << "the mark shows above the letter";
    // A whole name: every run comes from a face that has its characters, the Hebrew points with
    // their letters.
    for (const auto& run : front->Texts().Runs("Zoe\u0308 😀 שָׁלוֹם"))
        EXPECT_TRUE(run.provided) << run.text << " from " << run.file;
}

std::string PngBytes(int w, int h, SDL_Color color) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, color.r, color.g, color.b, color.a));
    std::vector<char> buffer(1 << 16);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    IMG_SavePNG_RW(s, rw, 0);
    auto size = static_cast<std::size_t>(SDL_RWtell(rw));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return std::string(buffer.data(), size);
}

TEST_F(WindowTest, DownloadedPicturesDrawAndBadOnesAreLoggedNotCrashed) {
    Open(PROBES);
    auto* tinted = engine->Find("Tinted")->GetComponent<Image>();
    auto* plain = engine->Find("Plain")->GetComponent<Image>();
    tinted->color = {1, 1, 1, 1};
    ASSERT_TRUE(tinted->SetSpriteBytes(PngBytes(8, 8, {0, 255, 255, 255}), "cover.png"));
    Capture();
    Rgb cover = At(480, 270);
    EXPECT_LT(cover.r, 40);
    EXPECT_GT(cover.g, 200);
    EXPECT_GT(cover.b, 200);
    EXPECT_TRUE(Log::TakeErrors().empty());

    // A small file that claims a huge picture, bytes that are no picture, a sprite that is not there.
    std::string huge = PngBytes(2, 2, {0, 0, 0, 255});
    huge[16] = huge[17] = '\x7f';
    Log::SetEcho(false);
    struct Case {
        std::string bytes;
        std::string name;
    };
    for (const Case& c : {Case{huge, "huge.png"}, Case{"not a picture at all", "junk.jpg"}}) {
        ASSERT_TRUE(plain->SetSpriteBytes(c.bytes, c.name));
        Capture();
        Capture();
        auto errors = Log::TakeErrors();
        ASSERT_EQ(errors.size(), 1u) << c.name << ": logged once, not every frame";
        EXPECT_EQ(errors[0], "Image Load Error: " + c.name);
    }
    plain->SetSprite("Sprites/NoSuchSprite");
    Capture();
    Capture();
    EXPECT_EQ(Log::TakeErrors(), std::vector<std::string>{"Image Load Error: Sprites/NoSuchSprite"});
    Log::SetEcho(true);
    Capture();
    EXPECT_GT(At(480, 270).g, 200) << "the other pictures still draw";
}

// Size attributes that the number patterns admit but that are no numbers: the sprite keeps a
// square shape and still draws, rather than failing the frame. One window shows every case, each
// picture on a screen of its own under a name of its own (a window closed and opened again within
// a test may find the X server resetting itself).
TEST_F(WindowTest, SvgSpritesWithSizesThatAreNoNumbersStillDraw) {
    const char* sizes[] = {R"(viewBox="0 0 . 1")",
                           R"(width="1000000000000000000000000000000000000000000000000" height="1")",
                           R"(width="." height="e")"};
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(sizes[i]);
        const std::string name = "Odd" + std::to_string(i);
        std::ofstream(screens.Dir() / (name + ".svg"))
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" " << sizes[i]
            << "><rect x=\"-1e6\" y=\"-1e6\" width=\"2e6\" height=\"2e6\" fill=\"#ff0000\"/></svg>";
        const std::string screen = R"({"objects": [
          {"name": "Cam", "components": [{"type": "Camera", "halfHeight": 5, "background": [0, 0, 0, 1]}]},
          {"name": "Odd", "position": [0, 0], "size": [4, 2],
           "components": [{"type": "Image", "sprite": ")" +
                                   name +
                                   R"(", "preserveAspect": true}]}
        ]})";
        if (i == 0) {
            Open(screen);
        } else {
            screens.Write(name, screen);
            ASSERT_TRUE(engine->LoadScreen(name));
            engine->Step(FRAME);
            front->AfterFrame();
        }
        ASSERT_NO_THROW(Capture());
        // 108 pixels a world unit: a 2 x 2 square in the middle of the 4 x 2 rect.
        Rgb centre = At(480, 270);
        EXPECT_GT(centre.r, 200);
        EXPECT_LT(centre.g, 40);
        EXPECT_TRUE(Black(At(480 - 170, 270))) << "the picture keeps its square shape";
    }
}

// A picture of three upright bands, left to right red, green and blue, each 10 pixels wide.
void WriteBands(const std::filesystem::path& path) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 30, 30, 32, SDL_PIXELFORMAT_ARGB8888);
    const SDL_Color bands[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (int i = 0; i < 3; ++i) {
        SDL_Rect band{i * 10, 0, 10, 30};
        SDL_FillRect(s, &band, SDL_MapRGBA(s->format, bands[i].r, bands[i].g, bands[i].b, bands[i].a));
    }
    std::filesystem::create_directories(path.parent_path());
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
}

bool Red(Rgb p) {
    return p.r > 200 && p.g < 60 && p.b < 60;
}
bool Blue(Rgb p) {
    return p.b > 200 && p.r < 60 && p.g < 60;
}
bool PureGreen(Rgb p) {
    return p.g > 200 && p.r < 60 && p.b < 60;
}

TEST_F(WindowTest, PicturesTurnSliceAndShowPartOfThemselves) {
    WriteBands(screens.Dir() / "Pics" / "Bands.png");
    // Canvas at half scale: window pixel = canvas / 2, y flipped.
    Open(R"({"objects": [
      {"name": "Cam", "components": [{"type": "Camera", "background": [0, 0, 0, 1]}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Bar", "position": [300, 540], "size": [600, 40], "rotation": 90,
         "components": [{"type": "Image", "color": [1, 0, 1, 1]}]},
        {"name": "Turned", "position": [700, 540], "size": [400, 40], "rotation": 90,
         "components": [{"type": "Image", "sprite": "Pics/Bands"}]},
        {"name": "Sliced", "position": [1300, 800], "size": [600, 60],
         "components": [{"type": "Image", "sprite": "Pics/Bands", "slice": [10, 0, 10, 0]}]},
        {"name": "Part", "position": [1300, 400], "size": [300, 60],
         "components": [{"type": "Image", "sprite": "Pics/Bands", "source": [0.5, 0, 0.5, 1]}]}]}
    ]})");
    Capture();
    // The bar stands upright (canvas x 280..320, y 240..840), not across (x 0..600, y 520..560).
    EXPECT_TRUE(Magenta(At(150, 140)));
    EXPECT_TRUE(Magenta(At(150, 400)));
    EXPECT_FALSE(Magenta(At(40, 270)));
    EXPECT_FALSE(Magenta(At(260, 270)));
    // A quarter turn counter-clockwise brings the picture's left end (red) down, its right (blue) up.
    EXPECT_TRUE(Red(At(350, 350)));
    EXPECT_TRUE(PureGreen(At(350, 270)));
    EXPECT_TRUE(Blue(At(350, 190)));
    // Sliced, the end bands keep 10 canvas units (5 pixels) and the middle one stretches: 60
    // units in is green, where a stretched picture would still be red (its first 200 units).
    EXPECT_TRUE(Red(At(501, 140)));
    EXPECT_TRUE(PureGreen(At(530, 140)));
    EXPECT_TRUE(PureGreen(At(770, 140)));
    EXPECT_TRUE(Blue(At(799, 140)));
    // The right half of the picture (canvas y 370..430): green, then blue, and no red.
    EXPECT_TRUE(PureGreen(At(600, 340)));
    EXPECT_TRUE(Blue(At(700, 340)));
    EXPECT_EQ(Count(Red, 575, 325, 725, 355), 0);
}

// A large plain panel is drawn from its corners, never rasterised whole, and still looks like its
// picture stretched: a stroke as wide as the stretch makes it, rounded corners, a plain middle.
TEST_F(WindowTest, ALargePlainPanelIsDrawnFromItsCorners) {
    std::ofstream(screens.Dir() / "Plain.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">)"
        << R"(<rect x="2" y="2" width="96" height="96" rx="20" fill="#00ff00" stroke="#ff0000" stroke-width="4"/>)"
        << "</svg>";
    // Canvas at half scale: 700 x 400 window pixels from x 130 and y 70, 7 and 4 to a picture pixel.
    Open(R"({"objects": [
      {"name": "Cam", "components": [{"type": "Camera", "background": [0, 0, 0, 1]}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "position": [960, 540], "size": [1400, 800],
         "components": [{"type": "Image", "sprite": "Plain"}]}]}
    ]})");
    Capture();
    EXPECT_EQ(front->Sprites().RasterCount(), 4u) << "four corners, no whole raster";
    EXPECT_TRUE(PureGreen(At(480, 270)));
    EXPECT_TRUE(PureGreen(At(130 + 40, 270)));
    EXPECT_TRUE(Red(At(130 + 14, 270)));
    EXPECT_TRUE(Red(At(830 - 14, 270)));
    EXPECT_TRUE(Red(At(480, 70 + 8)));
    EXPECT_TRUE(Red(At(480, 470 - 8)));
    EXPECT_TRUE(Black(At(132, 72))) << "the corner is rounded";
    EXPECT_TRUE(Black(At(828, 468)));
}

// What no one can see is not painted: a block under an opaque panel, a clear picture, one off
// the canvas, and the middle of an outline under the panel it frames; and opaque fills are not
// blended. The frame must not change by a single pixel for it, whatever is drawn between the
// outline and the panel or over it.
TEST_F(WindowTest, ThePaintShortcutsChangeNoPixel) {
    Open(R"({"objects": [
      {"name": "Cam", "components": [{"type": "Camera", "halfHeight": 5, "background": [0.1, 0.1, 0.3, 1]}]},
      {"name": "Under Panel", "position": [1, 0], "size": [2, 2],
       "components": [{"type": "Image", "sprite": "Sprites/Block"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Outline", "position": [960, 540], "size": [1300, 900],
         "components": [{"type": "Image", "color": [0.9, 0.2, 0.2, 1], "cornerRadius": 40}]},
        {"name": "Between", "position": [500, 300], "size": [500, 300], "rotation": 10,
         "components": [{"type": "Image", "sprite": "Sprites/Panel"}]},
        {"name": "Between Text", "position": [960, 540], "size": [600, 200],
         "components": [{"type": "Label", "text": "かくれた", "fontSize": 90, "color": [1, 1, 1, 1]}]},
        {"name": "Field", "position": [960, 540], "size": [1260, 860],
         "components": [{"type": "Image", "color": [0.1, 0.2, 0.6, 1], "cornerRadius": 30}]},
        {"name": "Clear", "position": [300, 300], "size": [200, 200],
         "components": [{"type": "Image", "sprite": "Sprites/Block", "color": [1, 1, 1, 0]}]},
        {"name": "Off Canvas", "position": [-400, 540], "size": [200, 200],
         "components": [{"type": "Image", "sprite": "Sprites/Block"}]},
        {"name": "Over", "position": [1100, 600], "size": [300, 300], "rotation": 30,
         "components": [{"type": "Image", "sprite": "Sprites/Block", "color": [1, 1, 1, 0.6]}]},
        {"name": "Badge", "position": [1500, 300], "size": [200, 120], "rotation": 15,
         "components": [{"type": "Image", "color": [0.2, 0.8, 0.3, 1], "cornerRadius": 20}]},
        {"name": "Over Text", "position": [960, 200], "size": [800, 120],
         "components": [{"type": "Label", "text": "みえる<b>字</b>", "fontSize": 80, "color": [1, 1, 0, 1]}]}]}
    ]})");
    Capture();
    std::vector<std::uint32_t> leftOut = pixels;
    // The block under the panel, the clear one, the one off the canvas, and the outline's middle.
    EXPECT_GE(front->Drawer().LeftOut(), 4u);
    front->Drawer().SetPaintShortcuts(false);
    Capture();
    EXPECT_EQ(front->Drawer().LeftOut(), 0u);
    ASSERT_EQ(leftOut.size(), pixels.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        differ += leftOut[i] != pixels[i] ? 1 : 0;
    EXPECT_EQ(differ, 0u) << "pixels that differ";
    // The outline's rim shows above the panel (canvas y 970..990), and the panel is its blue.
    EXPECT_GT(At(480, 50).r, 200);
    EXPECT_LT(At(250, 200).r, 60);
}

// What stays the same is painted once into the kept layer and copied; only what changes is painted
// each frame. A block moves over the field, under a translucent panel drawn after it (which must
// therefore not come from the layer) and beside one it never touches; the frames must equal the
// plain paint, pixel for pixel, and a change in the layer paints it again.
TEST_F(WindowTest, TheKeptLayerChangesNoPixelAndIsPaintedAgainOnlyWhenItChanges) {
    Open(R"({"objects": [
      {"name": "Cam", "components": [{"type": "Camera", "halfHeight": 5, "background": [0.1, 0.1, 0.3, 1]}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Field", "position": [700, 540], "size": [1000, 900],
         "components": [{"type": "Image", "color": [0.1, 0.2, 0.6, 1], "cornerRadius": 30}]},
        {"name": "Frame", "position": [700, 540], "size": [1000, 900],
         "components": [{"type": "Image", "sprite": "Sprites/Panel", "color": [1, 1, 1, 0.3]}]},
        {"name": "Mover", "position": [400, 300], "size": [200, 200], "rotation": 10,
         "components": [{"type": "Image", "sprite": "Sprites/Block"}],
         "children": [{"name": "Kana", "size": [180, 180],
                       "components": [{"type": "Label", "text": "か", "fontSize": 120, "color": [0, 0, 0, 1]}]}]},
        {"name": "Over Panel", "position": [700, 300], "size": [500, 260],
         "components": [{"type": "Image", "sprite": "Sprites/Panel", "color": [1, 1, 1, 0.1]}]},
        {"name": "Side Panel", "position": [1600, 600], "size": [440, 600],
         "components": [{"type": "Image", "sprite": "Sprites/Panel", "color": [1, 1, 1, 0.1]}]},
        {"name": "Side Text", "position": [1600, 700], "size": [400, 100],
         "components": [{"type": "Label", "text": "Score", "fontSize": 60, "color": [1, 1, 1, 1]}]}]}
    ]})");
    Object* mover = engine->Find("Canvas/Mover");
    int step = 0;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i, ++step) {
            // To and fro over the field, under the panel over it.
            float t = static_cast<float>(step % 60);
            mover->SetLocalPosition({400.0f + 8.0f * t, 200.0f + 3.0f * t, 0.0f});
            front->Drawer().Draw();
        }
    };
    auto samePixelsAsPlain = [&](const char* when) {
        Capture();
        std::vector<std::uint32_t> layered = pixels;
        EXPECT_GT(front->Drawer().LayerItems(), 0u) << when;
        front->Drawer().SetKeptLayer(false);
        Capture();
        front->Drawer().SetKeptLayer(true);
        ASSERT_EQ(layered.size(), pixels.size());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            differ += layered[i] != pixels[i] ? 1 : 0;
        EXPECT_EQ(differ, 0u) << "pixels that differ " << when;
    };
    frames(RendererSettle());
    std::uint64_t paints = front->Drawer().LayerPaints();
    EXPECT_GE(paints, 1u);
    frames(20);
    EXPECT_EQ(front->Drawer().LayerPaints(), paints) << "the moving block is painted over the layer";
    samePixelsAsPlain("with the block moving");
    frames(RendererSettle());
    paints = front->Drawer().LayerPaints();
    engine->Find("Canvas/Side Text")->GetComponent<Label>()->SetText("Level");
    front->Drawer().Draw();
    EXPECT_EQ(front->Drawer().LayerPaints(), paints + 1) << "a change in the layer paints it again";
    samePixelsAsPlain("after a change in the layer");
}

TEST(SpriteCacheSizes, RasteriseExactlyWhenSmallAndInSmallStepsWhenLarge) {
    struct Case {
        int drawn, raster;
    };
    for (Case c :
         {Case{1, 1}, Case{64, 64}, Case{114, 114}, Case{115, 116}, Case{300, 304}, Case{5000, 4096}})
        EXPECT_EQ(SpriteCache::RasterSide(c.drawn), c.raster) << c.drawn;
    for (int drawn = 65; drawn < 4096; ++drawn) {
        int raster = SpriteCache::RasterSide(drawn);
        EXPECT_GE(raster, drawn);
        EXPECT_LE(raster, drawn * 1.04 + 1) << drawn;
    }
}

}  // namespace
}  // namespace kf::test
