// SPDX-License-Identifier: GPL-3.0-or-later
// How ApiService judges and decodes the server's answers.

#include "services/sync/answer_text.h"
#include "services/sync/api_exception.h"
#include "services/sync/api_service.h"
#include "sync_fixture.h"

namespace {
// Checks how server answers turn into results or errors, from the HTTP status down to single JSON
// fields. The ApiAnswersTest cases script an answer on the fake server, make the real ApiService
// call and compare its result, its error text or its log lines. The plain tests hand JSON, errors
// or bytes straight to the decoders, without a server. In the tables of failures, discardResult
// drops the result type, so calls with different results fit one column, and failureText turns the
// outcome into a string.
template <typename T> QCoro::Task<> discardResult(QCoro::Task<T> task) {
    co_await task;
}

// The text form of the error the task ends with; empty when it succeeds.
template <typename Fixture> std::string failureText(Fixture& fixture, QCoro::Task<> task) {
    // run rethrows the coroutine's error here, and errorText gives it the form that the tables
    // expect.
    try {
        fixture.run(std::move(task));
    } catch (const std::exception& error) {
        return errorText(error);
    }
    return {};
}
} // namespace

// Makes the protected run public, because failureText is a free function and could not call it
// otherwise.
class ApiAnswersTest : public SyncTest {
public:
    using SyncTest::run;
};

// Goes through the calls with one scripted answer each and compares the whole failure text. Errors
// that begin with "Exception: " are in the general form; the batch call's errors have no such
// prefix and list status and body after the message.
TEST_F(ApiAnswersTest, StatusRulesAndFailureMessages) {
    struct Case {
        const char* name;
        // A function and not a ready task: a QCoro task starts as soon as it is created, so the
        // call has to wait until the loop has scripted its answer.
        std::function<QCoro::Task<>()> call;
        ScriptedAnswer answer;
        std::string expectedFailure; // empty: the call succeeds
    };
    // Serves as both the answer and the expected text, which shows that the body is passed on
    // whole and its "error" field is not picked out.
    const std::string jsonErrorBody = R"({"error": "Token expired", "code": 17})";
    // Several cases answer 201 or 204 to prove that a success status other than 200 is refused.
    // The batch call takes a range instead, so 299 passes and 300 fails. The login case has a
    // reason in its body that must not show up in the message.
    const std::vector<Case> cases = {
        {"account upsert needs exactly 200",
         [] { return ApiService::upsertAccount(nlohmann::ordered_json::object()); },
         ScriptedAnswer::json(nlohmann::json::object(), 201),
         "Exception: Failed upserting account"},
        {"account delete needs exactly 200", [] { return ApiService::deleteAccount("a"); },
         ScriptedAnswer::text(204, ""), "Exception: Failed deleting account"},
        {"current user needs exactly 200",
         [] { return discardResult(ApiService::getCurrentUser()); },
         ScriptedAnswer::json({{"username", "ann"}}, 201),
         "Exception: Failed loading current user"},
        {"sync reports status and body",
         [] { return discardResult(ApiService::getSyncData(std::nullopt)); },
         ScriptedAnswer::text(503, "maintenance"),
         "Exception: Failed syncing data: status=503, body=maintenance"},
        {"sync needs exactly 200",
         [] { return discardResult(ApiService::getSyncData(std::nullopt)); },
         ScriptedAnswer::json(nlohmann::json::object(), 201),
         "Exception: Failed syncing data: status=201, body={}"},
        {"login failure hides the server's reason",
         [] { return discardResult(ApiService::loginTest("ann@example.com", "pw")); },
         ScriptedAnswer::json({{"detail", "Wrong password for ann@example.com"}}, 401),
         "Exception: Authentication failed"},
        {"user change failure is the answer body",
         [] { return ApiService::modifyCurrentUser("pw", std::nullopt, std::nullopt, "ann"); },
         ScriptedAnswer::text(400, "Current password is wrong"),
         "Exception: Current password is wrong"},
        {"reset request failure is the answer body",
         [] { return ApiService::requestPasswordReset("ann@example.com"); },
         ScriptedAnswer::text(404, "No user with that e-mail"),
         "Exception: No user with that e-mail"},
        {"reset failure is the JSON body unchanged",
         [] { return discardResult(ApiService::resetPassword("new", "tok")); },
         ScriptedAnswer::text(400, jsonErrorBody, "application/json"),
         "Exception: " + jsonErrorBody},
        {"batch accepts 201", [] { return discardResult(ApiService::syncTransactionBatch({})); },
         ScriptedAnswer::json({{"status", "ok"}}, 201), ""},
        {"batch accepts 299", [] { return discardResult(ApiService::syncTransactionBatch({})); },
         ScriptedAnswer::json({{"status", "ok"}}, 299), ""},
        {"batch refuses 300", [] { return discardResult(ApiService::syncTransactionBatch({})); },
         ScriptedAnswer::text(300, "elsewhere"),
         "Failed to batch update transactions, status=300, body=elsewhere"},
        {"batch failure with a body",
         [] { return discardResult(ApiService::syncTransactionBatch({})); },
         ScriptedAnswer::text(500, "oops"),
         "Failed to batch update transactions, status=500, body=oops"},
        {"batch failure without a body",
         [] { return discardResult(ApiService::syncTransactionBatch({})); },
         ScriptedAnswer::text(503, ""), "Failed to batch update transactions, status=503"},
        {"batch answer that is a list",
         [] { return discardResult(ApiService::syncTransactionBatch({})); },
         ScriptedAnswer::text(200, "[1, 2]", "application/json"), "Invalid batch update response"},
        {"sync answer that is a list",
         [] { return discardResult(ApiService::getSyncData(std::nullopt)); },
         ScriptedAnswer::text(200, "[]", "application/json"), "Exception: Invalid sync response"},
    };
    for (const auto& testCase : cases) {
        // Replaces the previous case's answer, and must come before testCase.call() sends the
        // request.
        server->answerAll(testCase.answer);
        EXPECT_EQ(failureText(*this, testCase.call()), testCase.expectedFailure) << testCase.name;
    }
}

// Looks at the exception's separate parts, where the table above sees just the joined text: the
// message stays free of the status and the body.
TEST_F(ApiAnswersTest, BatchFailureCarriesStatusAndBody) {
    server->answerAll(ScriptedAnswer::text(500, "oops"));
    try {
        run(ApiService::syncTransactionBatch({}));
        // Reached only if the call returns normally. An exception of another type is not caught
        // below and fails the test too.
        FAIL() << "expected ApiException";
    } catch (const ApiException& error) {
        EXPECT_EQ(error.message(), "Failed to batch update transactions");
        EXPECT_EQ(error.status(), 500);
        EXPECT_EQ(error.body(), "oops");
    }
}

// Each answer has status 200, so what fails is the decoding and not the status check.
TEST_F(ApiAnswersTest, MalformedAnswersFailClearly) {
    struct Case {
        const char* name;
        std::function<QCoro::Task<>()> call;
        std::string body;
        // Just the start is compared, since after "not valid JSON: " comes detail about the
        // individual parse error.
        std::string expectedStart;
    };
    const auto sync = [] { return discardResult(ApiService::getSyncData(std::nullopt)); };
    const auto batch = [] { return discardResult(ApiService::syncTransactionBatch({})); };
    // Record positions count from zero, so the second account without an id is reported as record
    // 1. The value 1e400 is well-formed JSON text but exceeds a double's largest value of about
    // 1.8e308, and is refused like broken JSON, even under the otherwise unused key "x". The 100
    // nested lists are balanced, so depth is their one fault, against a limit of 64.
    const std::vector<Case> cases = {
        {"sync body that is not JSON", sync, "<html>busy</html>",
         "The server's answer is not valid JSON: "},
        {"sync accounts that are not a list", sync, R"({"accounts": "none"})",
         R"(Invalid sync response: "accounts" is not a list)"},
        {"sync transactions of the wrong kind", sync, R"({"transactions": [1, 2]})",
         R"(Invalid sync response: "transactions" record 0 is not an object with a text "id")"},
        {"sync record without an id", sync, R"({"accounts": [{"id": "a"}, {"name": "x"}]})",
         R"(Invalid sync response: "accounts" record 1 is not an object with a text "id")"},
        {"batch body that is not JSON", batch, "ok", "The server's answer is not valid JSON: "},
        {"sync number beyond a double's range", sync, R"({"accounts": [], "x": 1e400})",
         "The server's answer is not valid JSON: "},
        {"sync record nested beyond any answer", sync,
         R"({"accounts": [{"id": "a", "name": )" + std::string(100, '[') + std::string(100, ']') +
             "}]}",
         "The server's answer is nested deeper than 64 levels"},
        {"batch queue id beyond a double's range", batch,
         R"({"status": "ok", "processed_queue_ids": [-1e400]})",
         "The server's answer is not valid JSON: "},
        {"batch queue ids that are not numbers", batch,
         R"({"status": "ok", "processed_queue_ids": ["x"]})",
         R"(Invalid queue id in batch update response: "x")"},
        {"batch queue ids that are not a list", batch,
         R"({"status": "ok", "processed_queue_ids": 3})",
         R"(Invalid batch update response: "processed_queue_ids" is not a list)"},
        {"current user that is a list", [] { return discardResult(ApiService::getCurrentUser()); },
         "[]", "The server's answer is not a JSON object but array"},
        {"login answer that is not JSON",
         [] { return discardResult(ApiService::loginTest("a@example.com", "pw")); }, "",
         "The server's answer is not valid JSON: "},
        {"reset answer that is a text",
         [] { return discardResult(ApiService::resetPassword("pw", "tok")); }, R"("done")",
         "The server's answer is not a JSON object but string"},
    };
    for (const auto& testCase : cases) {
        server->answerAll(ScriptedAnswer::text(200, testCase.body, "application/json"));
        const std::string failure = failureText(*this, testCase.call());
        // The failure is printed along with the case name, because EXPECT_TRUE alone would show
        // just false.
        EXPECT_TRUE(failure.starts_with(testCase.expectedStart))
            << testCase.name << ": " << failure;
    }
}

TEST_F(ApiAnswersTest, SyncAnswerIsReturnedUnchangedAndLogged) {
    // The "extra" key and the differing record shapes must come back as they were sent: the call
    // checks the lists but doesn't reduce the answer to known fields.
    const nlohmann::json answer = {
        {"accounts", {{{"id", "a-1"}, {"name", "Checking"}}}},
        {"transactions", {{{"id", "t-1"}}, {{"id", "t-2"}, {"amount", -5}}}},
        {"server_time", "2024-03-05T14:07:09.000Z"},
        {"extra", 1},
    };
    server->answerAll(ScriptedAnswer::json(answer));
    EXPECT_EQ(run(ApiService::getSyncData(std::nullopt)), answer);
    const auto lines = logLinesStartingWith("API SYNC: ");
    // An ASSERT, because the lines below index into the list and must not run if it is shorter.
    ASSERT_EQ(lines.size(), 3u);
    // The byte count is the length of the compact dump, the form in which the answer is expected
    // on the wire. The time differs from run to run, so the test checks what stands before it and
    // the " ms" at the end.
    EXPECT_TRUE(lines[0].starts_with("API SYNC: HTTP GET completed status=200 bytes=" +
                                     std::to_string(answer.dump().size()) + " time="))
        << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" ms"));
    EXPECT_TRUE(lines[1].starts_with("API SYNC: JSON decode completed in ")) << lines[1];
    EXPECT_EQ(lines[2], "API SYNC: decoded accounts=1, transactions=2");
}

TEST_F(ApiAnswersTest, SyncAnswerWithoutListsCountsZero) {
    // Missing and null lists both count as zero records and are no error, unlike a list of the
    // wrong type. The null values still come back as null in the result.
    for (const std::string body : {R"({})", R"({"accounts": null, "transactions": null})"}) {
        // Without this the second round would also find the first round's line, and the comparison
        // with a single line would fail.
        logLines.clear();
        server->answerAll(ScriptedAnswer::text(200, body, "application/json"));
        EXPECT_EQ(run(ApiService::getSyncData(std::nullopt)), nlohmann::json::parse(body));
        EXPECT_EQ(logLinesStartingWith("API SYNC: decoded"),
                  std::vector<std::string>{"API SYNC: decoded accounts=0, transactions=0"});
    }
}

TEST(BatchSyncResultTest, DecodesQueueIdsAndAccounts) {
    // Queue ids may be numbers or texts. Fractions are cut toward zero, so 6.9 gives 6 and -2.5
    // gives -2, and a text may carry a sign, so "+7" gives 7. In the account list the number 7
    // becomes the text "7".
    const auto result = BatchSyncResult::fromJson(nlohmann::json::parse(
        R"({"status": "ok", "processed_queue_ids": [3, "4", 5.0, 6.9, -2.5, "+7", "-8"],
            "recalculated_accounts": ["a-1", 7]})"));
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.processedQueueIds, (std::vector<std::int64_t>{3, 4, 5, 6, -2, 7, -8}));
    EXPECT_EQ(result.recalculatedAccounts, (std::vector<std::string>{"a-1", "7"}));
}

// Another case, a trailing space, a boolean or a missing status decodes without an error but
// doesn't count as success. The bodies have no lists, so this also shows that absent ones decode
// as empty.
TEST(BatchSyncResultTest, SuccessOnlyForTheExactTextOk) {
    for (const auto& [body, success] :
         std::vector<std::pair<std::string, bool>>{{R"({"status": "ok"})", true},
                                                   {R"({"status": "OK"})", false},
                                                   {R"({"status": "ok "})", false},
                                                   {R"({"status": true})", false},
                                                   {R"({})", false}}) {
        const auto result = BatchSyncResult::fromJson(nlohmann::json::parse(body));
        EXPECT_EQ(result.success, success) << body;
        EXPECT_TRUE(result.processedQueueIds.empty());
        EXPECT_TRUE(result.recalculatedAccounts.empty());
    }
}

TEST(BatchSyncResultTest, QueueIdsThatAreNoIntegersFail) {
    // Texts are judged more strictly than numbers: "4.5" fails although the number 6.9 is
    // accepted, and so does a leading space. The last three are too large for a signed 64-bit id,
    // whose maximum is 9223372036854775807; 18446744073709551615 would fit only an unsigned one.
    for (const std::string ids :
         {R"(["x"])", R"(["4.5"])", R"([" 4"])", R"(["+-4"])", R"([""])", R"([true])", R"([null])",
          R"([{}])", R"([1e30])", R"([18446744073709551615])", R"(["99999999999999999999"])"}) {
        EXPECT_THROW(BatchSyncResult::fromJson(nlohmann::json::parse(
                         R"({"status": "ok", "processed_queue_ids": )" + ids + "}")),
                     MalformedAnswerError)
            << ids;
    }
}

TEST(BatchSyncResultTest, DecodesTheRowsWhoseFieldsWereSuperseded) {
    const auto result = BatchSyncResult::fromJson(nlohmann::json::parse(
        R"({"status": "ok", "processed_queue_ids": [1, 2],
            "superseded": [{"id": "t-1", "fields": ["payee", "amount"]},
                           {"id": "t-2", "fields": ["is_deleted"], "extra": 1}]})"));
    // Rows and their field names keep the order of the answer, and the unknown "extra" key in the
    // second entry is ignored.
    EXPECT_EQ(result.superseded,
              (std::vector<SupersededRow>{{.transactionId = "t-1", .fields = {"payee", "amount"}},
                                          {.transactionId = "t-2", .fields = {"is_deleted"}}}));
    // A server that merges whole rows sends no key; null and an empty list say the same.
    for (const std::string body : {R"({"status": "ok"})", R"({"status": "ok", "superseded": null})",
                                   R"({"status": "ok", "superseded": []})"}) {
        EXPECT_TRUE(BatchSyncResult::fromJson(nlohmann::json::parse(body)).superseded.empty())
            << body;
    }
}

TEST(BatchSyncResultTest, MalformedSupersededEntriesFail) {
    // The id must be a non-empty text, so the number 7 is refused here though the recalculated
    // accounts accept it. A null "fields" fails too, while a null "superseded" is allowed. The
    // last case has a correct entry before the null, so one bad entry is enough to refuse the
    // answer.
    for (const std::string superseded :
         {R"({})", R"("t-1")", R"([1])", R"(["t-1"])", R"([{"fields": ["payee"]}])",
          R"([{"id": 7, "fields": ["payee"]}])", R"([{"id": "", "fields": ["payee"]}])",
          R"([{"id": "t-1"}])", R"([{"id": "t-1", "fields": "payee"}])",
          R"([{"id": "t-1", "fields": null}])", R"([{"id": "t-1", "fields": ["payee", 3]}])",
          R"([{"id": "t-1", "fields": ["payee"]}, null])"}) {
        EXPECT_THROW(BatchSyncResult::fromJson(nlohmann::json::parse(
                         R"({"status": "ok", "processed_queue_ids": [], "superseded": )" +
                         superseded + "}")),
                     MalformedAnswerError)
            << superseded;
    }
}

// This failure is an ApiException, where bad fields inside an object raise MalformedAnswerError.
// The decoder sees just the JSON, so status and body stay unset and the text is the bare message.
TEST(BatchSyncResultTest, AnswerThatIsNoObjectIsInvalid) {
    try {
        BatchSyncResult::fromJson(nlohmann::json::array());
        FAIL() << "expected ApiException";
    } catch (const ApiException& error) {
        EXPECT_EQ(error.text(), "Invalid batch update response");
        EXPECT_EQ(error.status(), std::nullopt);
        EXPECT_EQ(error.body(), std::nullopt);
    }
}

// The status and body parts appear just when there is something to show: an empty body is dropped
// like a missing one, so 503 with "" ends after the status. An ordinary std exception keeps its
// own text, without the "Exception: " prefix.
TEST(ErrorTextTest, EachKindHasItsTextForm) {
    EXPECT_EQ(errorText(GeneralError("Failed upserting account")),
              "Exception: Failed upserting account");
    EXPECT_EQ(errorText(ApiException("Failed", 500, "oops")), "Failed, status=500, body=oops");
    EXPECT_EQ(errorText(ApiException("Failed", 503, "")), "Failed, status=503");
    EXPECT_EQ(errorText(ApiException("Failed", std::nullopt, "body only")),
              "Failed, body=body only");
    EXPECT_EQ(errorText(std::runtime_error("plain")), "plain");
}

TEST(AnswerTextTest, CharacterSetComesFromTheContentType) {
    // The same word in three encodings: its last letter is the single byte E9 in Latin-1, C3 A9 in
    // UTF-8, and E9 00 in little-endian UTF-16.
    const QByteArray latin1Cafe("caf\xE9");
    const QByteArray utf8Cafe("caf\xC3\xA9");
    // The length is given because the text contains zero bytes, and the array would otherwise end
    // after the first letter.
    const QByteArray utf16Cafe("c\0a\0f\0\xE9\0", 8);
    struct Case {
        QByteArray body;
        QByteArray contentType;
    };
    // Without a charset, JSON is read as UTF-8 while plain text or an empty content type is read
    // as Latin-1. A named charset wins over both, in either letter case and with or without
    // quotes, and an unknown name falls back to Latin-1.
    for (const auto& [body, contentType] : std::vector<Case>{
             {utf8Cafe, "application/json"},
             {utf8Cafe, "application/json; charset=utf-8"},
             {utf8Cafe, "text/plain; charset=UTF-8"},
             {utf8Cafe, "text/plain;charset=\"utf-8\""},
             {latin1Cafe, "text/plain"},
             {latin1Cafe, ""},
             {latin1Cafe, "application/json; charset=ISO-8859-1"},
             {latin1Cafe, "text/plain; charset=x-no-such-charset"},
             {utf16Cafe, "text/plain; charset=utf-16le"},
         }) {
        // Whatever the input encoding, the result is UTF-8, so one expected value serves all
        // cases.
        EXPECT_EQ(answerText(body, contentType), "caf\xC3\xA9") << contentType.toStdString();
    }
}

TEST_F(ApiAnswersTest, JsonInAnotherCharacterSetIsDecoded) {
    // Shows that the conversion happens before parsing: the lone byte E9 is not valid UTF-8, so a
    // JSON parser given the raw bytes would refuse them.
    server->answerAll(ScriptedAnswer::text(200, "{\"username\": \"Jos\xE9\"}",
                                           "application/json; charset=iso-8859-1"));
    EXPECT_EQ(run(ApiService::getCurrentUser())["username"], "Jos\xC3\xA9");
}
