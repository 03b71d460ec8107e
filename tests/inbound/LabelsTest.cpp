// The label call's own loop: the page size is sent only on a repeat that the
// retry policy grants after the marketplace asked for it.
#include "InboundTestSupport.h"

using namespace inboundtest;

namespace {

const QString kLabels = QStringLiteral("/fba/inbound/v0/shipments/FBA19ABC/labels");
const QByteArray kAskForPageSize = R"({"errors":[{"code":"InvalidInput","message":"pageSize must be provided"}]})";
const QByteArray kLabelReply = R"({"payload":{"DownloadURL":"https://labels.example/a.pdf"}})";

class LabelLoop : public InboundTest {
protected:
    QStringList queries() const {
        QStringList out;
        for (const SandboxRequest& r : sb.requests(kLabels)) out.append(r.rawQuery);
        return out;
    }
    GetLabelsResponse labels(std::uint64_t boxes = 7) {
        return client().getLabels_PageType_totalBox("FBA19ABC", "PackageLabel_Thermal", boxes);
    }
    static inline const QString kFirstForm = QStringLiteral("PageType=PackageLabel_Thermal&LabelType=UNIQUE");
    static inline const QString kSizedForm = QStringLiteral("PageSize=7&PageType=PackageLabel_Thermal&LabelType=UNIQUE");
};

TEST_F(LabelLoop, AskedForAPageSizeTheRepeatCarriesIt) {
    sb.answerNext(1, 400, kAskForPageSize, kLabels);
    sb.answerNext(1, 200, kLabelReply, kLabels);
    const GetLabelsResponse reply = labels();
    EXPECT_EQ(reply.errorText(), "");
    EXPECT_EQ(reply.payload->DownloadURL, QString("https://labels.example/a.pdf"));
    EXPECT_EQ(queries(), (QStringList{kFirstForm, kSizedForm}));
    ASSERT_EQ(sleepsMs().size(), 1u);
    EXPECT_GE(sleepsMs()[0], 2000);
    EXPECT_LT(sleepsMs()[0], 3000);
}

TEST_F(LabelLoop, ATransportFailureFirstSpendsTheOneRepeat) {
    sb.dropConnectionNext(1, kLabels);
    sb.answerNext(1, 400, kAskForPageSize, kLabels);
    sb.answerNext(1, 200, kLabelReply, kLabels);
    EXPECT_EQ(labels().errorText(), "pageSize must be provided");
    EXPECT_EQ(queries(), (QStringList{kFirstForm, kFirstForm}));
}

TEST_F(LabelLoop, ARateLimitThenThePhraseThenSuccess) {
    sb.throttleNext(1, kLabels);
    sb.answerNext(1, 400, kAskForPageSize, kLabels);
    sb.answerNext(1, 200, kLabelReply, kLabels);
    EXPECT_EQ(labels().errorText(), "");
    EXPECT_EQ(queries(), (QStringList{kFirstForm, kFirstForm, kSizedForm}));
}

TEST_F(LabelLoop, ThePhraseIsMatchedWithItsLetterCase) {
    sb.answerNext(2, 400, R"({"errors":[{"code":"InvalidInput","message":"PageSize must be provided"}]})", kLabels);
    EXPECT_EQ(labels().errorText(), "PageSize must be provided");
    EXPECT_EQ(queries(), (QStringList{kFirstForm, kFirstForm}));
}

TEST_F(LabelLoop, ASizedFormThatFailsEndsTheCall) {
    sb.answerNext(1, 400, kAskForPageSize, kLabels);
    sb.answerNext(3, 400, R"({"errors":[{"code":"InvalidInput","message":"Shipment not found"}]})", kLabels);
    EXPECT_EQ(labels(0).errorText(), "Shipment not found");
    EXPECT_EQ(queries(), (QStringList{kFirstForm, "PageSize=0&PageType=PackageLabel_Thermal&LabelType=UNIQUE"}));
}

TEST_F(LabelLoop, AReplyWithoutTheAddressIsNoError) {
    sb.answerNext(1, 200, R"({"payload":{}})", kLabels);
    const GetLabelsResponse empty = labels();
    EXPECT_EQ(empty.errorText(), "");
    ASSERT_TRUE(empty.payload);
    EXPECT_FALSE(empty.payload->DownloadURL);
}

}  // namespace
