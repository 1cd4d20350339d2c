// Pictogram text: the picture registry, the markup, measuring a line, and
// what drawing it queues.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/files/ByteOrder.h"
#include "core/hash/HashName.h"
#include "render/DeferMan.h"
#include "render/RenderElements.h"
#include "render/cFont.h"
#include "render/cPictoText.h"
#include "render/cPictoTextMan.h"
#include "render_fixture.h"
#include "support/font_fixture.h"
#include "support/queue_probe.h"

namespace picto_text {
namespace {

// Builds pictogram lines from markup and checks their elements, their measurements, the locks they
// hold and the elements they queue. Fixture owns the registry, two registered pictures and the
// font, and its Text method turns markup into a cPictoText that goes on using that font. DrawText
// then fills the global queue, from which QueuedPictures decodes triangle strips into Corner
// records while QueuedCount counts text parts as well. Tests reset the queue before a draw that
// they inspect, and texts must go before the fixture whose font and pictures they use.
struct Corner {
    float x, y;
    uint8_t a;
    float u, v;
};

// The vertices of every textured list queued (position, colour, one
// coordinate pair), in queue order.
std::vector<std::vector<Corner>> QueuedPictures() {
    std::vector<std::vector<Corner>> out;
    for (int layer = 0; layer < cDeferMan::kLayerCount; ++layer) {
        for (int i = 0; i < gDeferMan.LayerCount(layer); ++i) {
            const auto* e = dynamic_cast<const tCLRTEXElement*>(gDeferMan.Layer(layer)[i].element);
            if (e == nullptr || e->mList == nullptr) {
                continue;
            }
            std::vector<Corner> corners;
            size_t at = 0;
            // A drawing command needs three bytes for its opcode and vertex count, so a shorter
            // remainder is left unread.
            while (at + 3 <= e->mListSize) {
                const uint8_t op = e->mList[at];
                if (op >= 0x80) {
                    // Every list here has positions, colours and one
                    // coordinate pair: 24 bytes a vertex.
                    const uint32_t count = JX::Endian::big_get(e->mList + at + 1, 2);
                    at += 3;
                    // The low three bits of a drawing opcode select the vertex format, so they are
                    // masked off before the primitive is compared.
                    const bool strip = (op & 0xF8) == GX_TRIANGLESTRIP;
                    for (uint32_t k = 0; k < count; ++k, at += 24) {
                        const uint8_t* p = e->mList + at;
                        auto f = [p](int o) {
                            return std::bit_cast<float>(JX::Endian::big_get(p + o, 4));
                        };
                        // A vertex is 12 bytes of position, 4 of colour and 8 of coordinates,
                        // which puts alpha at byte 15, u at 16 and v at 20. Vertices of other
                        // primitives are not collected but are still stepped over, so the reader
                        // stays on a command boundary.
                        if (strip) {
                            corners.push_back({f(0), f(4), p[15], f(16), f(20)});
                        }
                    }
                } else if (op == 0x08) {
                    // A CP register load is the opcode, a one-byte address and a four-byte value.
                    at += 6;
                } else if (op == 0x10) {
                    // An XF load stores its word count less one, after the opcode and before a
                    // two-byte address. A stored 0 therefore means one word, 5 + 4 = 9 bytes in
                    // all.
                    at += 5 + 4 * (JX::Endian::big_get(e->mList + at + 1, 2) + 1);
                } else if (op == 0x61 || (op >= 0x20 && op <= 0x38)) {
                    // BP register loads and indexed XF loads both carry four bytes after the
                    // opcode.
                    at += 5;
                } else if (op == 0x00) {
                    ++at;
                } else {
                    ADD_FAILURE() << "unexpected list byte " << int{op};
                    // The length of an unknown command is unknown too, so reading on would take
                    // its data for opcodes. This leaves the while loop, and corners already read
                    // from the list are kept.
                    break;
                }
            }
            // Lists without a strip add no entry, so the size of the result can be used as the
            // number of pictures drawn.
            if (!corners.empty()) {
                out.push_back(corners);
            }
        }
    }
    return out;
}

// Counts whatever is queued on the layers, including the text parts that QueuedPictures leaves
// out. Comparing the two tells text from pictures.
int QueuedCount() {
    int count = 0;
    for (int layer = 0; layer < cDeferMan::kLayerCount; ++layer) {
        count += gDeferMan.LayerCount(layer);
    }
    return count;
}

support::FontFixture PlainFont() {
    support::FontFixture f;
    // The run covers the printable ASCII characters, space included, so the words and spaces in
    // the markup all have glyphs to measure.
    f.AddRun(32, 126, 4, 6, 5);
    return f;
}

// A registry with "continue" (40 × 20 texture) and "small" (8 × 8 as given),
// and a font whose line is 6 high.
struct Fixture {
    // Members are initialised in declaration order and the font is built from these bytes, so the
    // image has to stay declared above it.
    std::vector<uint8_t> image = PlainFont().Image();
    cFont font{"test", reinterpret_cast<const char*>(image.data()), static_cast<int>(image.size()),
               0};
    cPictoTextMan manager;
    int continueId = -1;
    int smallId = -1;

    explicit Fixture(cNGCGraphicsMan& man) {
        continueId = man.RenderTextureCreate(40, 20, GM_TEXFMT_RGBA8, 0);
        smallId = man.RenderTextureCreate(16, 16, GM_TEXFMT_RGBA8, 0);
        // A size of -1 takes the texture's own, here 40 × 20. The explicit 8 × 8 below overrides a
        // 16 × 16 texture, so the two pictures cover both ways of sizing.
        manager.RegisterPicto("continue", continueId, -1, -1);
        manager.RegisterPicto("small", smallId, 8, 8);
    }
    // The caller owns the returned text, which draws with this fixture's font and locks its
    // pictures, so it must not outlive the fixture.
    std::unique_ptr<cPictoText> Text(const char16_t* markup, t2Vector size = {1.0f, 1.0f}) {
        return std::unique_ptr<cPictoText>(manager.CreatePictoText(markup, &font, size));
    }
};

TEST(PictoText, TheMarkupSplitsTextAndPictures) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        Fixture f(man);
        struct Case {
            const char16_t* markup;
            std::vector<int> types;  // 0 text, 1 picture
            std::u16string firstText;
        };
        // A doubled sign is a literal only while text is being read. In "@small@@continue@" the
        // second sign closes the first name and the third opens the next picture. In "x@@@small@"
        // the first two signs become one literal and the third opens the picture.
        const Case cases[] = {
            {u"A@@B", {0}, u"A@B"},
            {u"@@", {0}, u"@"},
            {u"@continue@", {1}, u""},
            {u"@continue", {1}, u""},  // no closing sign: runs to the end
            {u"Press @continue@ now", {0, 1, 0}, u"Press "},
            {u"@small@@continue@", {1, 1}, u""},
            {u"x@@@small@", {0, 1}, u"x@"},
            {u"", {}, u""},
        };
        for (const Case& c : cases) {
            const auto text = f.Text(c.markup);
            // This stops the test on a wrong count, since the loop below indexes the expected
            // types by element.
            ASSERT_EQ(text->NumElements(), static_cast<int>(c.types.size()))
                << std::string(c.markup, c.markup + std::char_traits<char16_t>::length(c.markup));
            for (int i = 0; i < text->NumElements(); ++i) {
                EXPECT_EQ(text->Element(i).type, c.types[static_cast<size_t>(i)]);
            }
            if (!c.types.empty() && c.types[0] == 0) {
                EXPECT_EQ(std::u16string(text->Element(0).text), c.firstText);
            }
        }
    });
}

TEST(PictoText, ALineIsAsWideAsItsElementsAndAsTallAsItsTallest) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        Fixture f(man);
        const auto mixed = f.Text(u"Go @continue@ on");
        ASSERT_EQ(mixed->NumElements(), 3);
        // The parts are measured with their spaces, because the markup keeps them in the text: "Go
        // " and " on" surround the picture.
        const float go = f.font.textExtent(1.0f, 1.0f, u"Go ", nullptr, false);
        const float on = f.font.textExtent(1.0f, 1.0f, u" on", nullptr, false);
        EXPECT_GT(go, 0.0f);
        EXPECT_FLOAT_EQ(mixed->Width(), go + 40.0f + on);
        EXPECT_FLOAT_EQ(mixed->Height(), 20.0f);
        EXPECT_FLOAT_EQ(mixed->Element(0).centre, 3.0f) << "half the font's line";
        EXPECT_FLOAT_EQ(mixed->Element(1).centre, 10.0f) << "half the picture";

        const auto alone = f.Text(u"@continue@");
        EXPECT_FLOAT_EQ(alone->Width(), 40.0f);
        EXPECT_FLOAT_EQ(alone->Height(), 20.0f) << "no text: the picture's height";

        // The offset of 4 comes off both measures: the centre goes from 10 to 10 - 4 = 6 and the
        // height from 20 to 16.
        const auto lower = f.Text(u"@continue,y=4@");
        EXPECT_FLOAT_EQ(lower->Element(0).centre, 6.0f);
        EXPECT_FLOAT_EQ(lower->Height(), 16.0f) << "4 less of its height counts";
        // The two scales differ to show that the height uses the second one: 6 × 3 = 18, where the
        // first would give 12.
        const auto scaled = f.Text(u"Go ", t2Vector(2.0f, 3.0f));
        EXPECT_FLOAT_EQ(scaled->Height(), 18.0f) << "the line at the text's scale";
    });
}

TEST(PictoText, AlignmentPlacesTheBlockAndTheTurnIsAboutTheAlignedPoint) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        Fixture f(man);
        const auto text = f.Text(u"@continue@");
        struct Case {
            cPictoText::eAlignHorz horz;
            cPictoText::eAlignVert vert;
            float left, top;
        };
        // The block is 40 × 20 and the point is (570, 415). Right takes off 40 and centre 20
        // horizontally, while centre takes off 10 and bottom 20 vertically. Values outside the
        // enums fall back to left and to vertical centre, hence (570, 405).
        const Case cases[] = {
            {cPictoText::kHorzRight, cPictoText::kVertTop, 530.0f, 415.0f},
            {cPictoText::kHorzCentre, cPictoText::kVertCentre, 550.0f, 405.0f},
            {cPictoText::kHorzLeft, cPictoText::kVertBottom, 570.0f, 395.0f},
            {static_cast<cPictoText::eAlignHorz>(7), static_cast<cPictoText::eAlignVert>(5), 570.0f,
             405.0f},
        };
        for (const Case& c : cases) {
            gDeferMan.Reset();
            text->DrawText(t2Vector(570.0f, 415.0f), tARGB(0.5f, 1, 1, 1), 0.0f, c.horz, c.vert);
            const auto pictures = QueuedPictures();
            ASSERT_EQ(pictures.size(), 1u);
            const auto& v = pictures[0];
            ASSERT_EQ(v.size(), 4u);
            EXPECT_FLOAT_EQ(v[0].x, c.left);
            EXPECT_FLOAT_EQ(v[0].y, c.top);
            // The picture is a four-vertex strip, so vertices 0 and 3 are opposite corners and
            // together fix its position and size.
            EXPECT_FLOAT_EQ(v[3].x, c.left + 40.0f);
            EXPECT_FLOAT_EQ(v[3].y, c.top + 20.0f);
            EXPECT_EQ(v[0].u, 0.0f);
            EXPECT_EQ(v[3].u, 1.0f);
            EXPECT_EQ(v[3].v, 1.0f);
            EXPECT_EQ(v[0].a, 128) << "alpha 128 × 0.5 on the half scale";
        }

        // A quarter turn about the aligned point (530, 425): (530, 415) goes
        // to (540, 425) with y growing downwards.
        gDeferMan.Reset();
        text->DrawText(t2Vector(570.0f, 415.0f), tARGB(1, 1, 1, 1), 1.5707964f,
                       cPictoText::kHorzRight, cPictoText::kVertTop);
        const auto turned = QueuedPictures();
        ASSERT_EQ(turned.size(), 1u);
        EXPECT_NEAR(turned[0][0].x, 540.0f, 1e-3f);
        EXPECT_NEAR(turned[0][0].y, 425.0f, 1e-3f);
    });
}

TEST(PictoText, DrawingKeepsTheFontsLookButNotItsBaseScale) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        Fixture f(man);
        // 0.75 differs from the text's scale of 2, so a draw that left its own scale in the base
        // would be seen.
        f.font.m_BaseScale = t2Vector(0.75f, 0.75f);
        const auto text = f.Text(u"Hi @small@ there", t2Vector(2.0f, 2.0f));
        gDeferMan.Reset();
        text->DrawText(t2Vector(100.0f, 100.0f), tARGB(1.0f, 0.25f, 0.5f, 0.75f), 0.3f,
                       cPictoText::kHorzLeft, cPictoText::kVertCentre);
        EXPECT_EQ(f.font.m_BaseScale.x, 0.75f);
        // Scale, colour and angle stay on the font after the draw, so code that uses the same font
        // next must set its own. Alpha comes first in tARGB, which makes 0.5 the green value.
        EXPECT_EQ(f.font.m_Scale.x, 2.0f);
        EXPECT_EQ(f.font.m_Scale.y, 2.0f);
        EXPECT_EQ(f.font.m_Colour.g, 0.5f);
        EXPECT_EQ(f.font.m_Angle, 0.3f);
        EXPECT_EQ(QueuedPictures().size(), 1u);
        EXPECT_EQ(QueuedCount(), 3) << "two text parts and the picture";
    });
}

TEST(PictoText, TheRegistryHoldsThirtyTwoAndTheEarlierNameWins) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        cPictoTextMan manager;
        const int id = man.RenderTextureCreate(24, 12, GM_TEXFMT_RGBA8, 0);
        for (int i = 0; i < 32; ++i) {
            // Texture ids run from 100 to 131 in step with the names, so removing id 105 below
            // removes "p5".
            manager.RegisterPicto(("p" + std::to_string(i)).c_str(), 100 + i, 4, 4);
        }
        // The thirty-third registration is dropped without replacing an earlier record, and the
        // count stays at 32.
        manager.RegisterPicto("p32", id, -1, -1);
        EXPECT_EQ(manager.FindPicto("p32"), nullptr);
        EXPECT_EQ(manager.RegisteredCount(), 32);

        manager.UnregisterPicto(105);
        EXPECT_EQ(manager.FindPicto("p5"), nullptr);
        manager.UnregisterPicto(999);  // not registered: nothing
        EXPECT_EQ(manager.RegisteredCount(), 31);
        // The name "p0" now stands in two records. Lookup by texture id reaches the new one, while
        // lookup by name stops at the earlier one, whose id is 100.
        manager.RegisterPicto("p0", id, -1, -1);  // takes the freed record
        ASSERT_NE(manager.FindPicto(id), nullptr);
        EXPECT_EQ(manager.FindPicto(id)->width, 24) << "the texture's own size";
        EXPECT_EQ(manager.FindPicto(id)->height, 12);
        EXPECT_EQ(manager.FindPicto("p0")->textureId, 100) << "the earlier record wins";

        cPicto record;
        // Sizes are kept in 16 bits: 0x12345 loses its top digit and becomes 0x2345, and 0x10008
        // becomes 8.
        record.Init(GetHashValue32("x"), id, 0x12345, 0x10008);
        EXPECT_EQ(record.width, 0x2345) << "the low 16 bits";
        EXPECT_EQ(record.height, 8);
    });
}

TEST(PictoText, TextsLockTheirPicturesWhileTheyLive) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        Fixture f(man);
        {
            const auto a = f.Text(u"@continue@ and @continue@");
            const auto b = f.Text(u"@continue@");
            // Locks are taken per element and not per text: two from the first text and one from
            // the second. Leaving the scope destroys both texts and must bring the count back to
            // 0.
            EXPECT_EQ(f.manager.FindPicto("continue")->lockCount, 3);
        }
        EXPECT_EQ(f.manager.FindPicto("continue")->lockCount, 0);
    });
}

TEST(PictoText, OutsizedOrUnknownMarkupIsCutAndNeverReadsPastItsRoom) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        Fixture f(man);
        // An unregistered picture: an element of no width that draws nothing.
        const auto unknown = f.Text(u"A@nothing@B");
        // The unknown name still takes up an element, with a null picture, so code that walks the
        // elements must check the pointer before using it.
        ASSERT_EQ(unknown->NumElements(), 3);
        EXPECT_EQ(unknown->Element(1).picto, nullptr);
        EXPECT_EQ(unknown->Element(1).width, 0.0f);
        gDeferMan.Reset();
        unknown->DrawText(t2Vector(0, 0), tARGB(1, 1, 1, 1), 0.0f, cPictoText::kHorzLeft,
                          cPictoText::kVertTop);
        EXPECT_TRUE(QueuedPictures().empty());
        EXPECT_EQ(QueuedCount(), 2) << "the two letters only";

        // Twenty pictures: twelve elements kept.
        std::u16string many;
        for (int i = 0; i < 20; ++i) {
            many += u"@small@";
        }
        const auto crowded = f.Text(many.c_str());
        EXPECT_EQ(crowded->NumElements(), cPictoText::kElements);
        EXPECT_FLOAT_EQ(crowded->Width(), 12 * 8.0f);
        // Pictures beyond the twelfth element are not locked, so the lock count matches the
        // elements that will later release them.
        EXPECT_EQ(f.manager.FindPicto("small")->lockCount, 12);

        // 300 units of text parts: the pool keeps 127 and a terminator.
        const std::u16string longText(300, u'a');
        const auto cut = f.Text((longText + u"@small@" + longText).c_str());
        // The first part uses up the shared text pool. The picture needs none of it and is kept,
        // while the text after it is dropped whole.
        ASSERT_EQ(cut->NumElements(), 2) << "no room is left for the second text part";
        EXPECT_EQ(std::u16string(cut->Element(0).text).size(), 127u);

        // A picture named by 200 characters finds the 127-character name.
        const std::string name(127, 'n');
        f.manager.RegisterPicto(name.c_str(), f.smallId, 8, 8);
        // The 200 characters are cut to 127 before the lookup, which makes the name equal to the
        // registered one.
        const std::u16string longName = u"@" + std::u16string(200, u'n') + u",y=2@";
        const auto named = f.Text(longName.c_str());
        ASSERT_EQ(named->NumElements(), 1);
        EXPECT_NE(named->Element(0).picto, nullptr);

        // A huge offset saturates instead of overflowing.
        const auto far = f.Text(u"@small,y=99999999999999@");
        // Saturated at the largest 32-bit integer, the offset puts the centre near 4 - 2147483647,
        // below the bound. Wrapped to 32 bits it would be 276447231, and the centre would stay
        // above it.
        EXPECT_LT(far->Element(0).centre, -2.0e9f);
    });
}

}  // namespace
}  // namespace picto_text
