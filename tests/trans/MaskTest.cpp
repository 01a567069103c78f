// The scan converter behind the mask effects, and the box, ellipse and triangle effects
// (69..95) on pictures whose pixels tell where they came from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "trans/EffectHarness.h"
#include "trans/ShapeFill.h"

namespace lumivane {
namespace {

using namespace harness;

// --- helpers -------------------------------------------------------------------------

// One string per row, '#' for a pixel of the mask.
std::vector<std::string> Rows(SpanMask& mask)
{
    // Rows start as dots and only mask runs turn into '#'. Span.Right is exclusive, and the writes
    // are unchecked, so the mask must keep its runs within its own width.
    std::vector<std::string> rows(mask.Height(), std::string(mask.Width(), '.'));
    for (int y = 0; y < mask.Height(); ++y)
        for (const Span& span : mask.Row(y))
            for (int x = span.Left; x < span.Right; ++x)
                rows[y][x] = '#';
    return rows;
}

// One string per row, '#' where the frame shows the new picture (at the right place),
// '.' where it shows the old one, '?' for anything else.
std::vector<std::string> NewPixels(const Bitmap32& frame)
{
    // Starting from '?' means a pixel that matches neither picture stays visible as an error,
    // instead of passing for old or new.
    std::vector<std::string> rows(frame.Height(), std::string(frame.Width(), '?'));
    for (int y = 0; y < frame.Height(); ++y) {
        for (int x = 0; x < frame.Width(); ++x) {
            const Color32 c = frame.Pixel(x, y);
            // Colour and position are both compared: the new picture's pixel (3, 2) shown at (4,
            // 2) matches neither test and stays '?'. Blue is 255 in one picture and 0 in the
            // other, so the two tests can't both hold.
            if (c == NewPixel(x, y))
                rows[y][x] = '#';
            else if (c == OldPixel(x, y))
                rows[y][x] = '.';
        }
    }
    return rows;
}

// A '.' or a '?' anywhere fails, so misplaced new pixels count as not covered. A frame without
// rows gives true.
bool AllNew(const Bitmap32& frame)
{
    for (const std::string& row : NewPixels(frame))
        if (row.find_first_not_of('#') != std::string::npos)
            return false;
    return true;
}

// The smallest rectangle holding every pixel equal to `mark`, and how many there are.
struct MarkedArea {
    Rect Bounds{};
    int Count = 0;
};
MarkedArea Marked(const std::vector<std::string>& rows, char mark)
{
    MarkedArea area;
    // Inverted start values let the first hit set all four sides: a lone mark at (5, 3) gives {5,
    // 3, 6, 4}. The start of 1 << 20 must stay above any coordinate in use.
    Rect bounds{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
            if (rows[y][x] != mark)
                continue;
            ++area.Count;
            bounds = {std::min(bounds.Left, x), std::min(bounds.Top, y), std::max(bounds.Right, x + 1),
                      std::max(bounds.Bottom, y + 1)};
        }
    }
    // Without a hit the inverted start values must not leak out, so Bounds keeps its empty
    // default. Callers test Count before they trust Bounds.
    if (area.Count > 0)
        area.Bounds = bounds;
    return area;
}

// The default options keep every presented picture, which FrameAt and EffectFrames need, and use
// the fixed seed 1, so effects with random parts repeat from run to run.
EffectRun RunMask(int effect, int width, int height, std::int32_t duration = 1000)
{
    EffectRunOptions options;
    options.DurationMs = duration;
    return RunEffect(effect, MakeOldPicture(width, height), MakeNewPicture(width, height), options);
}

// The frames the effect itself presented (all but the engine's final frame).
std::vector<const Bitmap32*> EffectFrames(const EffectRun& run)
{
    // The pointers lead into run.Frames, so the run must outlive the result and stay unchanged.
    // The result itself may be a temporary.
    std::vector<const Bitmap32*> frames;
    // Writing i + 1 < size() rather than i < size() - 1 keeps an empty run from wrapping the
    // unsigned size round to a huge value.
    for (std::size_t i = 0; i + 1 < run.Frames.size(); ++i)
        frames.push_back(&run.Frames[i].Picture);
    return frames;
}

// --- the scan converter --------------------------------------------------------------

struct ShapeCase {
    const char* Name;
    int Width;
    int Height;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*Build)(SpanMask&);
    std::vector<std::string> Want;
};

// The instantiated cases register as Shapes/ScanConversion. The plain TESTs named ScanConversion
// further down therefore form a separate suite and don't use this fixture.
class ScanConversion : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ScanConversion, CoversExactlyThePixelsOfTheHalfOpenRules)
{
    const ShapeCase& c = GetParam();
    // The mask is built at the case's size, which must agree with the number and length of the
    // strings in Want, since whole row lists are compared.
    SpanMask mask(c.Width, c.Height);
    c.Build(mask);
    EXPECT_EQ(Rows(mask), c.Want);
}

// A pixel belongs to a shape when its centre does, with a left edge included and a right edge
// excluded. In TriangleUpLeft the top row's centres have y = 0.5, where the hypotenuse is at x =
// 3.5: exactly the centre of pixel 3, which is left out, giving "###..".
const ShapeCase kShapeCases[] = {
    {"Square2x2", 4, 3, [](SpanMask& m) { m.AddRect({0, 0, 2, 2}); }, {"##..", "##..", "...."}},
    {"RectClippedAtTheCorner", 4, 3, [](SpanMask& m) { m.AddRect({-1, -1, 2, 1}); }, {"##..", "....", "...."}},
    // Centres on the hypotenuse lie on a right edge: outside.
    {"TriangleUpLeft", 5, 5, [](SpanMask& m) { m.AddTriangle({0, 0}, {0, 4}, {4, 0}); },
     {"###..", "##...", "#....", ".....", "....."}},
    // ... and on a left edge of the mirrored triangle: inside.
    {"TriangleBottomRight", 5, 5, [](SpanMask& m) { m.AddTriangle({4, 0}, {0, 4}, {4, 4}); },
     {"...#.", "..##.", ".###.", "####.", "....."}},
    {"DegenerateTriangle", 3, 3, [](SpanMask& m) { m.AddTriangle({0, 0}, {0, 3}, {0, 1}); }, {"...", "...", "..."}},
    {"TriangleReachingFarOutside", 4, 2, [](SpanMask& m) { m.AddTriangle({-100, -100}, {-100, 100}, {100, 0}); },
     {"####", "####"}},
    {"EllipseOfOnePixel", 3, 3, [](SpanMask& m) { m.AddEllipse({1, 1, 2, 2}); }, {"...", ".#.", "..."}},
    {"Ellipse2x2", 2, 2, [](SpanMask& m) { m.AddEllipse({0, 0, 2, 2}); }, {"##", "##"}},
    {"Ellipse4x4", 4, 4, [](SpanMask& m) { m.AddEllipse({0, 0, 4, 4}); }, {".##.", "####", "####", ".##."}},
    {"EllipseOneRowHigh", 3, 1, [](SpanMask& m) { m.AddEllipse({0, 0, 3, 1}); }, {"###"}},
    {"RoundRect", 6, 4, [](SpanMask& m) { m.AddRoundRect({0, 0, 6, 4}, 4, 4); }, {".####.", "######", "######", ".####."}},
    {"LargeCornersGiveTheInscribedEllipse", 4, 4, [](SpanMask& m) { m.AddRoundRect({0, 0, 4, 4}, 100, 100); },
     {".##.", "####", "####", ".##."}},
    {"NoCornersGiveTheRectangle", 3, 2, [](SpanMask& m) { m.AddRoundRect({0, 0, 3, 2}, 0, 5); }, {"###", "###"}},
    // A square walked round twice has winding 2: non-zero winding fills it.
    {"PolygonWindingTwice", 5, 5,
     [](SpanMask& m) {
         // The eight points are the square's four corners listed twice. An even-odd rule would
         // count two crossings and leave the square empty.
         const Point twice[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}};
         m.AddPolygon(twice);
     },
     {"####.", "####.", "####.", "####.", "....."}},
    {"XorWithThePictureIsTheComplement", 4, 4,
     [](SpanMask& m) {
         m.AddEllipse({0, 0, 4, 4});
         m.XorRect({0, 0, 4, 4});
     },
     {"#..#", "....", "....", "#..#"}},
    {"XorOfOverlappingRects", 4, 4,
     [](SpanMask& m) {
         // The overlap [1, 3) x [1, 3) is set by the first rectangle and toggled off by the
         // second, which leaves two separate runs in rows 1 and 2.
         m.AddRect({0, 0, 3, 3});
         m.XorRect({1, 1, 4, 4});
     },
     {"###.", "#..#", "#..#", ".###"}},
    {"XorOfAnEmptyMaskWithALargerRect", 3, 2, [](SpanMask& m) { m.XorRect({-2, -2, 10, 10}); }, {"###", "###"}},
    {"AndOfOverlappingRects", 4, 4,
     [](SpanMask& m) {
         m.AddRect({0, 0, 3, 3});
         m.IntersectRect({1, 1, 4, 4});
     },
     {"....", ".##.", ".##.", "...."}},
    {"AndOfAUnion", 6, 2,
     [](SpanMask& m) {
         // Row 0 holds two runs, [0, 2) and [3, 6), and one intersection has to trim both: the
         // first at its left end to [1, 2), the second at its right end to [3, 5).
         m.AddRect({0, 0, 2, 2});
         m.AddRect({3, 0, 6, 1});
         m.IntersectRect({1, 0, 5, 2});
     },
     {".#.##.", ".#...."}},
};

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Shapes, ScanConversion, ::testing::ValuesIn(kShapeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ScanConversion, UnionRunsAreSortedDisjointAndMerged)
{
    SpanMask mask(10, 1);
    // The runs arrive out of order on purpose. [0, 3) and [2, 4) overlap and become [0, 4), then
    // [4, 5) only touches that run and must still be joined to it, while the gap at pixel 5 keeps
    // [6, 8) apart.
    mask.AddRect({6, 0, 8, 1});
    mask.AddRect({0, 0, 3, 1});
    mask.AddRect({2, 0, 4, 1});
    mask.AddRect({4, 0, 5, 1});  // touches [0, 4)
    const std::vector<Span> want = {{0, 5}, {6, 8}};
    const auto row = mask.Row(0);
    EXPECT_EQ(std::vector<Span>(row.begin(), row.end()), want);
    // Bounds spans the gap as well, while the count does not: 5 + 2 = 7 pixels out of a width of
    // 8.
    EXPECT_EQ(mask.Bounds(), (Rect{0, 0, 8, 1}));
    EXPECT_EQ(mask.PixelCount(), 7);
}

// An independent per-pixel form of the polygon rule: edge functions at the pixel centre,
// with the tie on an edge broken by whether the inside lies at larger x (a left edge).
bool TriangleCovers(Point a, Point b, Point c, int x, int y)
{
    // Twice the signed area. Its sign gives the direction in which the corners run, and zero means
    // they lie on one line and cover nothing.
    const long long area = static_cast<long long>(b.X - a.X) * (c.Y - a.Y) - static_cast<long long>(b.Y - a.Y) * (c.X - a.X);
    if (area == 0)
        return false;
    // Multiplying by this sign makes a positive edge value mean inside for either corner order.
    const long long sign = area > 0 ? 1 : -1;
    const Point corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const Point p = corners[i];
        const Point q = corners[(i + 1) % 3];
        // Doubled coordinates keep the centre (x + 0.5, y + 0.5) integral.
        const long long e = static_cast<long long>(2 * (q.X - p.X)) * (2 * y + 1 - 2 * p.Y) -
                            static_cast<long long>(2 * (q.Y - p.Y)) * (2 * x + 1 - 2 * p.X);
        // A centre strictly inside this edge needs no tie rule, and the other edges decide.
        if (sign * e > 0)
            continue;
        if (sign * e < 0)
            return false;
        // The edge value changes with x in proportion to -(q.Y - p.Y), so this asks whether a step
        // to the right leads inside. For (0, 0), (0, 4), (4, 0) and pixel (3, 0), the hypotenuse
        // gives e = 0 with sign -1, and -1 * 4 is negative: a right edge, so outside. Horizontal
        // edges never tie, because centres lie at half coordinates.
        const bool insideAtLargerX = sign * -(q.Y - p.Y) > 0;
        if (!insideAtLargerX)
            return false;
    }
    return true;
}

TEST(ScanConversion, TrianglesAgreeWithThePerPixelRule)
{
    std::mt19937 random(7);
    // The corners reach beyond the 13 x 11 mask on all four sides, so clipping is compared too,
    // and the range allows degenerate triangles.
    std::uniform_int_distribution<int> coordinate(-4, 16);
    for (int i = 0; i < 400; ++i) {
        // Braced initialisers are evaluated left to right, so x is drawn before y whatever the
        // compiler.
        const Point a{coordinate(random), coordinate(random)};
        const Point b{coordinate(random), coordinate(random)};
        const Point c{coordinate(random), coordinate(random)};
        SpanMask mask(13, 11);
        mask.AddTriangle(a, b, c);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(mask.Contains(x, y), TriangleCovers(a, b, c, x, y))
                    << "(" << a.X << "," << a.Y << ") (" << b.X << "," << b.Y << ") (" << c.X << "," << c.Y
                    << ") at " << x << "," << y;
    }
}

TEST(ScanConversion, TrianglesSharingAnEdgeTileWithoutGapOrOverlap)
{
    std::mt19937 random(9);
    std::uniform_int_distribution<int> coordinate(-3, 18);
    for (int i = 0; i < 300; ++i) {
        // Any quadrilateral split along one diagonal: the halves' pixels add up to the
        // polygon's.
        const Point p[4] = {{coordinate(random), coordinate(random)}, {coordinate(random), coordinate(random)},
                            {coordinate(random), coordinate(random)}, {coordinate(random), coordinate(random)}};
        // The halves are also kept in masks of their own, because a pixel covered twice can't be
        // seen once they are united.
        SpanMask first(15, 15), second(15, 15), both(15, 15), quad(15, 15);
        first.AddTriangle(p[0], p[1], p[2]);
        second.AddTriangle(p[0], p[2], p[3]);
        both.AddTriangle(p[0], p[1], p[2]);
        both.AddTriangle(p[0], p[2], p[3]);
        quad.AddPolygon(p);
        // The union counts a shared pixel once, so the sums agree only when no pixel lies in both
        // halves.
        const bool convexOrSimple = first.PixelCount() + second.PixelCount() == both.PixelCount();
        // Halves of opposite orientation overlap by construction (a bow tie); skip those.
        const long long o1 = static_cast<long long>(p[1].X - p[0].X) * (p[2].Y - p[0].Y) -
                             static_cast<long long>(p[1].Y - p[0].Y) * (p[2].X - p[0].X);
        const long long o2 = static_cast<long long>(p[2].X - p[0].X) * (p[3].Y - p[0].Y) -
                             static_cast<long long>(p[2].Y - p[0].Y) * (p[3].X - p[0].X);
        // Equal signs put p[1] and p[3] on opposite sides of the diagonal from p[0] to p[2], so
        // the halves meet only along it. A zero means a half without area, which is skipped as
        // well.
        if ((o1 > 0) != (o2 > 0) || o1 == 0 || o2 == 0)
            continue;
        EXPECT_TRUE(convexOrSimple) << "case " << i;
        // A gap along the diagonal would show here, as a pixel that the whole polygon has and the
        // united halves lack.
        EXPECT_EQ(Rows(both), Rows(quad)) << "case " << i;
    }
}

// An independent per-pixel form of the rounded rectangle: inside the rectangle, and inside
// the corner ellipse for a centre beyond a corner ellipse's centre in both axes.
bool RoundRectCovers(const Rect& r, int cw, int ch, int x, int y)
{
    if (!r.Contains(x, y))
        return false;
    // The corner sizes are full widths and heights of the corner ellipse, not radii. Limited to
    // the rectangle they turn 100 x 100 on a 4 x 4 rectangle into 4 x 4, the inscribed ellipse.
    cw = std::min(cw, r.Width());
    ch = std::min(ch, r.Height());
    // A corner without extent in one axis rounds nothing off. Leaving here also keeps the ellipse
    // formula from running with a zero axis.
    if (cw <= 0 || ch <= 0)
        return true;
    // Doubled coordinates keep both the pixel centre and the corner ellipse's centre integral,
    // even for an odd corner size.
    const long long px = 2LL * x + 1;
    const long long py = 2LL * y + 1;
    // These are doubled distances from the nearest corner ellipse's centre, and they stay zero in
    // the straight band between two corners. With one of them zero the final test holds for any
    // pixel of the rectangle, so the bands need no case of their own.
    long long qx = 0;
    long long qy = 0;
    if (px < 2LL * r.Left + cw)
        qx = 2LL * r.Left + cw - px;
    else if (px > 2LL * r.Right - cw)
        qx = px - (2LL * r.Right - cw);
    if (py < 2LL * r.Top + ch)
        qy = 2LL * r.Top + ch - py;
    else if (py > 2LL * r.Bottom - ch)
        qy = py - (2LL * r.Bottom - ch);
    // This is (qx / cw)² + (qy / ch)² <= 1 multiplied out, with a tie counted as inside. On the 4
    // x 4 ellipse pixel (0, 0) has qx = qy = 3, and 144 + 144 = 288 exceeds 256: outside. Pixel
    // (1, 0) has qx = 1, and 16 + 144 = 160: inside.
    return qx * qx * ch * ch + qy * qy * cw * cw <= 1LL * cw * cw * ch * ch;
}

TEST(ScanConversion, RoundRectsAndEllipsesAgreeWithThePerPixelRule)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> coordinate(-6, 22);
    std::uniform_int_distribution<int> corner(0, 30);
    for (int i = 0; i < 600; ++i) {
        int l = coordinate(random), r = coordinate(random), t = coordinate(random), b = coordinate(random);
        // Ordering the sides avoids inverted rectangles, but equal sides remain possible, and then
        // both forms must cover nothing.
        if (l > r)
            std::swap(l, r);
        if (t > b)
            std::swap(t, b);
        const Rect rect{l, t, r, b};
        // Every third case uses corners as large as the rectangle, which makes it an ellipse. The
        // others draw from 0 to 30, so missing corners and corners larger than the rectangle occur
        // too.
        const int cw = i % 3 == 0 ? r - l : corner(random);
        const int ch = i % 3 == 0 ? b - t : corner(random);
        SpanMask mask(17, 16);
        mask.AddRoundRect(rect, cw, ch);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 17; ++x)
                ASSERT_EQ(mask.Contains(x, y), RoundRectCovers(rect, cw, ch, x, y))
                    << "(" << l << "," << t << "," << r << "," << b << "; " << cw << "," << ch << ") at " << x << ","
                    << y;
    }
}

TEST(ScanConversion, DifferenceJoinsRepeatedRunsIntoRectangles)
{
    SpanMask mask(6, 4), previous(6, 4);
    mask.AddRect({0, 0, 6, 4});
    // The hole leaves the same two runs, [0, 2) and [4, 6), in rows 1 and 2. They must come back
    // as two rectangles two rows high, not as four of one row each.
    previous.AddRect({2, 1, 4, 3});
    MaskDifference difference;
    std::vector<Rect> got = difference.Compute(mask, previous);
    std::vector<Rect> want = {{0, 0, 6, 1}, {0, 1, 2, 3}, {4, 1, 6, 3}, {0, 3, 6, 4}};
    const auto byPosition = [](const Rect& a, const Rect& b) {
        return std::tie(a.Top, a.Left) < std::tie(b.Top, b.Left);
    };
    // Sorting both sides of the comparison into one order leaves Compute free to return its
    // rectangles in whatever order it finds them.
    std::sort(got.begin(), got.end(), byPosition);
    EXPECT_EQ(got, want);
}

TEST(ScanConversion, DifferenceCoversExactlyTheNewPixelsOnce)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> coordinate(-2, 14);
    // One object serves all 200 rounds, so anything left over from an earlier Compute would show
    // up as a wrong rectangle later.
    MaskDifference difference;
    for (int i = 0; i < 200; ++i) {
        SpanMask mask(12, 12), previous(12, 12);
        for (int k = 0; k < 3; ++k) {
            // The 6 added to the right and bottom favours rectangles with some extent, but a left
            // side of 14 with a right side of 4 can still come up, so AddEllipse meets inverted
            // rectangles as well.
            mask.AddEllipse({coordinate(random), coordinate(random), coordinate(random) + 6, coordinate(random) + 6});
            previous.AddTriangle({coordinate(random), coordinate(random)}, {coordinate(random), coordinate(random)},
                                 {coordinate(random), coordinate(random)});
        }
        std::vector<std::string> covered(12, std::string(12, '.'));
        for (const Rect& rect : difference.Compute(mask, previous)) {
            for (int y = rect.Top; y < rect.Bottom; ++y)
                for (int x = rect.Left; x < rect.Right; ++x) {
                    // A pixel reported twice would still give the right picture, so overlap has to
                    // be caught while the rectangles are being marked.
                    ASSERT_EQ(covered[y][x], '.') << "drawn twice at " << x << "," << y;
                    covered[y][x] = '#';
                }
        }
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(covered[y][x] == '#', mask.Contains(x, y) && !previous.Contains(x, y)) << x << "," << y;
    }
}

// --- the effects ---------------------------------------------------------------------

TEST(BoxOut, KeepsThePicturesAspectRatioAndEndsAtTheFullWidth)
{
    const EffectRun run = RunMask(69, 64, 48);  // 4:3
    const auto frames = EffectFrames(run);
    ASSERT_GT(frames.size(), 10u);
    int previousWidth = 0;
    for (const Bitmap32* frame : frames) {
        const auto rows = NewPixels(*frame);
        const MarkedArea box = Marked(rows, '#');
        // While the box is still too small to hold a pixel there are no bounds to check.
        if (box.Count == 0)
            continue;
        // The new part is one full box, centred, of the picture's aspect ratio.
        ASSERT_EQ(box.Count, box.Bounds.Width() * box.Bounds.Height());
        // Half the width, rounded down. The next check multiplies it back, so an odd width fails
        // there.
        const int d = box.Bounds.Width() / 2;
        EXPECT_EQ(box.Bounds.Width(), 2 * d);
        EXPECT_EQ(box.Bounds.Left, 32 - d);
        // nearbyint rounds halves to the even number in the default rounding mode: d = 6 gives 4.5
        // and so 4, a height of 8, where std::round would give 10.
        EXPECT_EQ(box.Bounds.Height(), 2 * static_cast<int>(std::nearbyint(0.75 * d)));
        EXPECT_EQ(box.Bounds.Top, 24 - box.Bounds.Height() / 2);
        // Equal widths are allowed, since two frames close in time may fall on the same whole
        // pixel size.
        EXPECT_GE(box.Bounds.Width(), previousWidth);
        previousWidth = box.Bounds.Width();
    }
    EXPECT_TRUE(AllNew(*frames.back()));
}

TEST(BoxIn, ShrinksTheOldPictureToTheCentre)
{
    const EffectRun run = RunMask(70, 64, 48);
    const auto frames = EffectFrames(run);
    ASSERT_GT(frames.size(), 10u);
    int previousWidth = 64;
    for (const Bitmap32* frame : frames) {
        const auto rows = NewPixels(*frame);
        // This effect shrinks the old picture, so the box is looked for among the old pixels.
        const MarkedArea box = Marked(rows, '.');
        if (box.Count == 0)
            continue;
        ASSERT_EQ(box.Count, box.Bounds.Width() * box.Bounds.Height());
        // The left side gives the inset, and the half width d follows from the centre at x = 32.
        // The right side is then checked against the same d, which proves the box centred.
        const int e = box.Bounds.Left;
        const int d = 32 - e;
        EXPECT_EQ(box.Bounds.Right, 32 + d);
        EXPECT_EQ(box.Bounds.Height(), 2 * static_cast<int>(std::nearbyint(0.75 * d)));
        EXPECT_LE(box.Bounds.Width(), previousWidth);
        previousWidth = box.Bounds.Width();
    }
    EXPECT_EQ(Marked(NewPixels(*frames.front()), '.').Count, 64 * 48);  // p = 0: all old
    EXPECT_TRUE(AllNew(*frames.back()));
}

TEST(EllipseIn, StartsWithTheOldPictureAndEndsWithASmallOldEllipse)
{
    const EffectRun run = RunMask(72, 80, 60);
    EXPECT_EQ(Marked(NewPixels(run.Frames.front().Picture), '.').Count, 80 * 60);
    // At p = 0.98 the ellipse is Ceil(80 * 0.015) = 2 by Ceil(60 * 0.015) = 1 half axes
    // around (40, 30): the rectangle (38, 29, 42, 31) is all that is left of the old picture.
    const Bitmap32* late = FrameAt(run, 980);
    ASSERT_NE(late, nullptr);
    const MarkedArea old = Marked(NewPixels(*late), '.');
    EXPECT_EQ(old.Bounds, (Rect{38, 29, 42, 31}));
    // All eight pixels of the 4 x 2 rectangle are inside, its corners too: by the rule of
    // RoundRectCovers a corner has qx = 3 and qy = 1, and 9 * 4 + 1 * 16 = 52 does not exceed 64.
    EXPECT_EQ(old.Count, 8);
}

TEST(EllipseOut, GrowsFromTheCentre)
{
    const EffectRun run = RunMask(71, 80, 60);
    const Bitmap32* half = FrameAt(run, 500);
    ASSERT_NE(half, nullptr);
    const auto rows = NewPixels(*half);
    // s = 0.375: half axes Ceil(30) = 30 and Ceil(22.5) = 23 around (40, 30).
    EXPECT_EQ(Marked(rows, '#').Bounds, (Rect{10, 7, 70, 53}));
    // The rows are indexed y first, so this is the centre (40, 30). It has to be new while the
    // picture's corner is still old.
    EXPECT_EQ(rows[30][40], '#');
    EXPECT_EQ(rows[0][0], '.');
}

// Both points are middles of opposite edges of the 64 x 48 picture the test uses, so a change of
// that size must change the cases too.
struct EdgeEllipseCase {
    int Effect;
    Point NewAtHalfTime;  // the edge it grows from
    Point OldAtHalfTime;  // the opposite edge
};

class EdgeEllipse : public ::testing::TestWithParam<EdgeEllipseCase> {};

TEST_P(EdgeEllipse, GrowsFromItsEdgeAndEndsAsAFullRectangle)
{
    const EdgeEllipseCase& c = GetParam();
    const EffectRun run = RunMask(c.Effect, 64, 48);
    const Bitmap32* half = FrameAt(run, 500);
    ASSERT_NE(half, nullptr);
    const auto rows = NewPixels(*half);
    EXPECT_EQ(rows[c.NewAtHalfTime.Y][c.NewAtHalfTime.X], '#');
    EXPECT_EQ(rows[c.OldAtHalfTime.Y][c.OldAtHalfTime.X], '.');
    // The effect's own last frame, at p >= 1, has no rounding left.
    EXPECT_TRUE(AllNew(*EffectFrames(run).back()));
}

INSTANTIATE_TEST_SUITE_P(Masks, EdgeEllipse,
                         ::testing::Values(EdgeEllipseCase{73, {0, 24}, {63, 24}}, EdgeEllipseCase{74, {63, 24}, {0, 24}},
                                           EdgeEllipseCase{75, {32, 0}, {32, 47}},
                                           EdgeEllipseCase{76, {32, 47}, {32, 0}}),
                         [](const auto& info) { return std::to_string(info.param.Effect); });

TEST(Clock, AtThreeTenthsShowsTheTopTriangleAndAGrowingOneOnTheRight)
{
    constexpr int W = 40, H = 32;
    const EffectRun run = RunMask(83, W, H);
    const Bitmap32* frame = FrameAt(run, 300);
    ASSERT_NE(frame, nullptr);
    // 4H (p - 0.25) = 6.4: the right-edge triangle reaches down to y = 7.
    SpanMask want(W, H);
    // The first triangle is the finished top quarter and the second the part grown so far. They
    // share the edge from (40, 0) to the centre (20, 16), which the fill rules join without a gap.
    want.AddTriangle({0, 0}, {20, 16}, {40, 0});
    want.AddTriangle({40, 0}, {20, 16}, {40, 7});
    EXPECT_EQ(NewPixels(*frame), Rows(want));
}

TEST(DiagonalUnfold, QuarterWayFollowsThePixelRules)
{
    // p = 0.25 on 8 x 8: a(16) = 4, so the triangles have legs of 4.
    const EffectRun upLeft = RunMask(77, 8, 8);
    const Bitmap32* frame = FrameAt(upLeft, 250);
    ASSERT_NE(frame, nullptr);
    const std::vector<std::string> wantUpLeft = {"###.....", "##......", "#.......", "........",
                                                 "........", "........", "........", "........"};
    EXPECT_EQ(NewPixels(*frame), wantUpLeft);

    const EffectRun bottomRight = RunMask(79, 8, 8);
    frame = FrameAt(bottomRight, 250);
    ASSERT_NE(frame, nullptr);
    // The diagonal is a left edge here, so centres on it count as inside and the bottom row has
    // four new pixels, where the mirrored triangle above has only three in its top row.
    const std::vector<std::string> wantBottomRight = {"........", "........", "........", "........",
                                                      ".......#", "......##", ".....###", "....####"};
    EXPECT_EQ(NewPixels(*frame), wantBottomRight);
}

// Every mask effect but the Chaos Star covers the whole picture by itself at p >= 1,
// before the engine's final frame. Box Out and Diamond Out are centred on (W div 2,
// H div 2) and leave the last column or row of an odd size to the final frame.
class MaskEffectEnd : public ::testing::TestWithParam<int> {};

TEST_P(MaskEffectEnd, CoversThePictureByItsOwnLastFrame)
{
    const bool evenSizesOnly = GetParam() == 69 || GetParam() == 93;
    for (const Size size : {Size{64, 48}, Size{119, 95}, Size{7, 5}}) {
        // Looking at the width is enough, because the sizes in this list with an odd width have an
        // odd height as well.
        if (evenSizesOnly && size.Width % 2 != 0)
            continue;
        const EffectRun run = RunMask(GetParam(), size.Width, size.Height);
        const auto frames = EffectFrames(run);
        if (frames.empty())
            continue;  // nothing to animate at this size
        EXPECT_TRUE(AllNew(*frames.back())) << size.Width << "x" << size.Height;
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, MaskEffectEnd,
                         ::testing::Values(69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 86, 87, 88,
                                           89, 90, 91, 92, 93, 94, 95));

TEST(ChaosStar, DrawsExactly256TrianglesWhateverTheDuration)
{
    for (const std::int32_t duration : {100, 4000}) {
        const EffectRun run = RunMask(85, 64, 48, duration);
        ASSERT_EQ(run.Frames.size(), 257u) << duration;  // and the final frame
        // Index 255 is the last triangle's frame, as index 256 holds the engine's final frame.
        const std::uint32_t last = run.Frames[255].Time;
        // The long run must spread its triangles over nearly the whole duration. For 100 ms only
        // the number of frames is checked.
        if (duration == 4000) {
            EXPECT_GE(last, 3800u);
            EXPECT_LE(last, 4000u);
        }
    }
}

TEST(ChaosStar, SkipStopsItAtOnce)
{
    EffectRunOptions options;
    options.DurationMs = 4000;
    // Only the number of frames and the last picture are compared, and LastFrame is filled even
    // when the pictures are not kept.
    options.KeepPictures = false;
    options.OnPresent = [](int index, const Bitmap32&) {
        // Indices count from 0, so this is the tenth triangle. A skip, unlike a run with
        // TransitionNoFinalFrame set, still ends with the final frame, hence 11.
        if (index == 9)
            TransitionSkip = true;
    };
    const Bitmap32 newPicture = MakeNewPicture(64, 48);
    const EffectRun run = RunEffect(85, MakeOldPicture(64, 48), newPicture, options);
    EXPECT_EQ(run.Frames.size(), 11u);  // ten triangles and the final frame
    EXPECT_EQ(run.LastFrame, newPicture);
}

TEST(ChaosStar, TrianglesStartAtTheCentreAndScatter)
{
    const EffectRun run = RunMask(85, 64, 48);
    // The first triangle is a few pixels around the centre, the later ones reach further.
    const MarkedArea first = Marked(NewPixels(run.Frames[0].Picture), '#');
    EXPECT_LE(first.Count, 4);
    // The last triangle's own frame is used, because the final frame after it shows the whole new
    // picture and would pass without proving anything. More than a quarter of the picture, 768
    // pixels, must be new by then.
    const MarkedArea later = Marked(NewPixels(run.Frames[255].Picture), '#');
    EXPECT_GT(later.Count, 64 * 48 / 4);
}

}  // namespace
}  // namespace lumivane
