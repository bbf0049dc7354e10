// The connector's reply dispatcher: each reply is read as its envelope, then as the record of its operation,
// and turned into the connector's lists, values and events.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "platform_services/hvx_setting.h"
#include "platform_services/vex_connector.h"

namespace {

using Json = engine::OrderedJson;
using Command = VexDefine::Command;

// Text of up to 200 bytes passes unchanged. A longer one becomes its first 200 bytes plus "...",
// so 203 bytes is the most a server's message can add to the log line and to lastError_.
std::string Shortened(std::string s) {
    if (s.size() > 200) s = s.substr(0, 200) + "...";
    return s;
}

}  // namespace

// An HTTP error status still counts as having a body, so such a reply goes to Dispatch and is
// judged by its own "result". Only a request that got no body ends here. Fail runs before
// OnNoReply, so a subscriber to that event already finds the cause in lastError_.
void VexConnector::OnReply(const WWWHelper::Reply& reply) {
    if (!reply.hasBody()) {
        Fail(&reply, std::nullopt, reply.error == engine::HttpError::Timeout ? "timeout" : "no reply",
             reply.errorMessage);
        OnNoReply.Raise(reply.cmd);
        return;
    }
    Dispatch(&reply, reply.body);
}

// Takes reply text that has no request behind it. With the null request, a failure is named after
// the "cmd" in the text, if one could be read.
void VexConnector::OnHttpRequest(const std::string& TXTData) {
    Dispatch(nullptr, TXTData);
}

// Logs a failure and keeps it as lastError_, replacing the one before. It raises no event, so a
// caller whose subscribers wait for an answer must raise that itself. The request's command and
// path win over `cmd`, which counts only when there is no request; with neither, the command keeps
// its default and the path stays empty.
void VexConnector::Fail(const WWWHelper::Reply* request, std::optional<int32_t> cmd, std::string cause,
                        std::string message) {
    VexFailure f;
    if (request) {
        f.command = request->cmd;
        f.path = request->path;
    } else if (cmd) {
        // The number comes from the reply and may belong to no operation. The log line prints "?"
        // wherever the path is empty.
        f.command = static_cast<Command>(*cmd);
        f.path = PathOf(f.command);
    }
    f.cause = std::move(cause);
    f.message = Shortened(std::move(message));
    engine::Log::Warning("platform services: command " + std::to_string(static_cast<int>(f.command)) + " (" +
                         (f.path.empty() ? "?" : f.path) + ") failed: " + f.cause +
                         (f.message.empty() ? "" : ": " + f.message));
    // The move comes last because the log line above still reads the strings of f.
    lastError_ = std::move(f);
}

// Works in stages: parse the text, find the command, judge "result", then read the full record and
// raise the event. The switches go by the reply's own "cmd", and `request` serves only to name a
// failure. A reply that fails before its command is known is recorded but raises no event here.
void VexConnector::Dispatch(const WWWHelper::Reply* request, const std::string& text) {
    auto parsed = engine::ParseJson(text);
    if (!parsed || !parsed->is_object()) {
        Fail(request, std::nullopt, "unreadable reply", "not a JSON object");
        return;
    }
    Json reply = WithoutNulls(*parsed);

    // "cmd" comes as decimal text or as a number.
    CommandResult envelope;
    // A "cmd" of another kind, such as true or 5.0, becomes empty text. A missing one leaves
    // envelope.cmd as it was built.
    if (auto it = reply.find("cmd"); it != reply.end()) {
        if (it->is_string())
            envelope.cmd = it->get<std::string>();
        else if (it->is_number_integer())
            envelope.cmd = std::to_string(it->get<int64_t>());
        else
            envelope.cmd = "";
    }
    const std::optional<int32_t> number = envelope.getCMD();
    if (!number) {
        Fail(request, std::nullopt, "unreadable reply", "\"cmd\" is not a number");
        return;
    }
    const int32_t cmd = *number;
    // A numeric 7 is put back as "7", because reading a record would otherwise meet a number where
    // it expects text. Nothing is written when the reply had no "cmd".
    if (envelope.cmd) reply["cmd"] = *envelope.cmd;  // the records read it as text

    // A reply without a number in "result" is a failure.
    auto res = reply.find("result");
    const bool hasResult = res != reply.end() && res->is_number();
    const double result = hasResult ? res->get<double>() : -1.0;
    // Converting a double outside the int range is undefined, so the value is clamped first:
    // 3000000000 becomes 2147483647. A reply without a usable "result" gets -1 and so counts as a
    // refusal.
    const int code = hasResult ? static_cast<int>(std::clamp(result, -2147483648.0, 2147483647.0)) : -1;
    std::string message;
    // A "result_message" that is not text is passed over and the message stays empty, so it cannot
    // fail the reply at this point.
    if (auto m = reply.find("result_message"); m != reply.end() && m->is_string())
        message = m->get<std::string>();

    // Fills a record from the whole reply, and records the failure itself when that does not work.
    // Callers return at once on false, before they touch a member or raise an event, so an
    // unreadable reply leaves the earlier lists and values in place.
    auto read = [&](auto& record) {
        auto status = engine::FromJsonValue(reply, record);
        if (!status) Fail(request, cmd, "unreadable reply", status.message());
        return status.ok();
    };
    // Both times are replaced together, so they stem from the same reply. Cases that do not call
    // this leave the last pair standing.
    auto keepTime = [&](int64_t serverTime, int64_t processTime) {
        m_ServerTime = serverTime;
        m_ProcessTime = processTime;
    };

    // Zero and positive results are successes; a negative or missing one is a refusal. A result of
    // -3 with the message "expired" is recorded as "-3 expired". The refusal is recorded before
    // the events below, so their subscribers can look it up, and no stored list or value changes
    // on this path.
    if (!hasResult || result < 0) {
        Fail(request, cmd, "refused",
             hasResult ? std::to_string(code) + (message.empty() ? "" : " " + message)
                       : "the reply has no \"result\"");
        // Only operations whose event can express a failure, by false or by a negative number,
        // answer their subscribers here. For the others the recorded failure is all that remains.
        switch (static_cast<Command>(cmd)) {
            case Command::LOGIN:
                OnLogin.Raise(false);
                break;
            case Command::BINDSNS:
                OnBindSNS.Raise(false);
                break;
            case Command::SAVEPLAYERDATA:
                OnSavePlayerData.Raise(false, message);
                break;
            case Command::NOTICECOUNT:
                // The -1 marks a refused request, so that a subscriber can tell it from a count of
                // zero.
                OnNoticeCount.Raise(-1);
                break;
            case Command::SETGIFTLOG: {
                GiftItemLogResult r;
                // The event names the gift it speaks of, so it is raised only if the record can be
                // read. Otherwise nothing more happens, since the refusal is already recorded.
                // Mail and coupon log replies below work the same way.
                if (engine::FromJsonValue(reply, r)) OnGiftLog.Raise(r.gift_no, false, message);
                break;
            }
            case Command::COUPONVERIFY: {
                CouponVerifyResult r;
                std::string why;
                // `why` is not used here: passing it to Fail would replace the refusal already
                // recorded in lastError_. The reward pointer leads into the local r, so
                // subscribers must copy what they want to keep beyond the call.
                if (ReadVexRecord(reply, r, &why))
                    OnCouponVerify.Raise(code, message, r.reward ? &*r.reward : nullptr);
                break;
            }
            case Command::CHECKMAIL: {
                MailCheckedResult r;
                if (engine::FromJsonValue(reply, r)) OnMailChecked.Raise(r.mail_no, false, message);
                break;
            }
            case Command::SETCOUPONLOG: {
                CouponLogResult r;
                if (engine::FromJsonValue(reply, r)) OnCouponLog.Raise(r.coupon_no, false, message);
                break;
            }
            case Command::SENDMAIL:
                OnSendMailResult.Raise(code, message);
                break;
            case Command::TALKPOST:
                OnTalkPostResult.Raise(false, message);
                break;
            case Command::CSPOST:
                OnCSTalkPostResult.Raise(false, message);
                break;
            case Command::CSREADALL:
                OnCSTalkReadAllResult.Raise(false, message);
                break;
            default:
                break;
        }
        return;
    }

    // Reached only with a result of zero or more. Cases that read a record do so before changing
    // anything, and they store new data before raising the event, so subscribers that look at the
    // connector see the new state. Keep that order when adding a case.
    switch (static_cast<Command>(cmd)) {
        case Command::CHECKUPDATE: {
            ::VersionControlData r;
            if (!read(r)) return;
            m_VersionControlData = r;
            OnDownLoadNewVersion.Raise(m_VersionControlData);
            break;
        }
        case Command::ISUSERAGREE: {
            UserAgreeResult r;
            if (!read(r)) return;
            OnIsUserAgree.Raise(r.agree != 0);
            break;
        }
        case Command::PINGCHECK: {
            ::PingResult r;
            if (!read(r)) return;
            // _pingTime must hold the start time in milliseconds when the reply arrives. From here
            // on it holds the round trip instead: a start at 5000 and a reply at 5080 leave 80. A
            // new start time has to be set before the next ping's reply.
            const int64_t elapsed = NowMillis() - _pingTime;
            _pingTime = elapsed;
            keepTime(r.server_time, r.process_time);
            OnPing.Raise(static_cast<int>(elapsed));
            break;
        }
        case Command::GETUNIQID: {
            LoginResult r;
            if (!read(r)) return;
            // A successful result without an id is still treated as a refusal, so that an empty id
            // never replaces the one in userData_. No event is raised in that case, unlike at
            // LOGIN, which answers false.
            if (r.uniqid.empty()) {
                Fail(request, cmd, "refused", "the reply carries no uniqid");
                return;
            }
            userData_.m_UniqID = r.uniqid;
            // A reply without a session key keeps the one already held.
            if (!r.session_key.empty()) userData_.m_session_key = r.session_key;
            keepTime(r.server_time, r.process_time);
            OnGetUniqId.Raise(userData_.m_UniqID);
            // The id is taken from userData_ again after the event, so if a subscriber changes it,
            // the changed id is the one saved.
            HVXSetting::configData()._uniqId = userData_.m_UniqID;
            HVXSetting::saveConfigData();
            break;
        }
        case Command::LOGIN: {
            LoginResult r;
            if (!read(r)) return;
            if (r.uniqid.empty()) {
                Fail(request, cmd, "refused", "the reply carries no uniqid");
                // Fail raises nothing, so the login's subscribers get their answer here; without
                // it they would hear neither true nor false.
                OnLogin.Raise(false);
                return;
            }
            userData_.m_UniqID = r.uniqid;
            keepTime(r.server_time, r.process_time);
            OnLogin.Raise(true);
            break;
        }
        case Command::BINDSNS: {
            DefaultResult r;
            if (!read(r)) return;
            // A reply without an id means the current one stays in use, and the binding still
            // counts as done.
            if (!r.uniqid.empty()) userData_.m_UniqID = r.uniqid;
            keepTime(r.server_time, r.process_time);
            OnBindSNS.Raise(true);
            break;
        }
        case Command::SAVEPLAYERDATA: {
            DefaultResult r;
            if (!read(r)) return;
            keepTime(r.server_time, r.process_time);
            OnSavePlayerData.Raise(true, r.result_message);
            break;
        }
        case Command::LOADPLAYERDATA: {
            UserDataResult r;
            if (!read(r)) return;
            keepTime(r.server_time, r.process_time);
            OnLoadPlayerData.Raise(r.data);
            break;
        }
        // Log uploads have no event. Their replies are read only for the server's times.
        case Command::PLAYLOG:
        case Command::CURRENCYLOG: {
            DefaultResult r;
            if (!read(r)) return;
            keepTime(r.server_time, r.process_time);
            break;
        }
        case Command::NOTICELIST: {
            NoticeListResult r;
            if (!read(r)) return;
            // The new list replaces the old one as a whole, so an empty reply empties it. The
            // event passes the member, because r.notice_list has been moved from. The gift,
            // coupon, mail and talk lists follow the same pattern.
            m_NoticeList = std::move(r.notice_list);
            OnNoticeList.Raise(m_NoticeList);
            break;
        }
        case Command::NOTICECOUNT: {
            NoticeCountResult r;
            if (!read(r)) return;
            OnNoticeCount.Raise(r.count);
            break;
        }
        case Command::GETGIFTLIST: {
            GiftItemListResult r;
            if (!read(r)) return;
            m_GiftList = std::move(r.gift_list);
            OnGiftList.Raise(m_GiftList);
            break;
        }
        case Command::SETGIFTLOG: {
            GiftItemLogResult r;
            if (!read(r)) return;
            OnGiftLog.Raise(r.gift_no, true, r.result_message);
            break;
        }
        case Command::COUPONLIST: {
            CouponListResult r;
            if (!read(r)) return;
            m_CouponList = std::move(r.coupon_list);
            OnCouponList.Raise(m_CouponList);
            break;
        }
        case Command::COUPONVERIFY: {
            CouponVerifyResult r;
            std::string why;
            // ReadVexRecord stands in for `read` here and reports its reason through `why`, so the
            // failure has to be recorded by hand.
            if (!ReadVexRecord(reply, r, &why)) {
                Fail(request, cmd, "unreadable reply", why);
                return;
            }
            // Subscribers get null when the reply brought no reward. Otherwise the pointer is good
            // only during the call, because r ends with this case.
            OnCouponVerify.Raise(r.result, r.result_message, r.reward ? &*r.reward : nullptr);
            break;
        }
        case Command::SETCOUPONLOG: {
            CouponLogResult r;
            if (!read(r)) return;
            OnCouponLog.Raise(r.coupon_no, true, r.result_message);
            break;
        }
        case Command::POSTSCORE:
        case Command::ADDSCORE: {
            PostScoreResult r;
            if (!read(r)) return;
            // Both score operations share this event, and the command passed along tells
            // subscribers which one answered.
            OnMyRankInfo.Raise(static_cast<Command>(cmd), r.keyword, r.my_score, r.my_worldrank);
            break;
        }
        case Command::GETRANKLIST:
        case Command::GETRANKLIST_AROUNDME: {
            RankingListResult r;
            if (!read(r)) return;
            // The general ranking and the one around the player share m_RankingList, so whichever
            // reply comes later replaces the other's rows. Only the event differs.
            m_RankingList = std::move(r.rank_list);
            if (cmd == static_cast<int>(Command::GETRANKLIST))
                OnRankingList.Raise(Command::GETRANKLIST, r.local, m_RankingList, r.my_rank, r.my_point);
            else
                OnRankingListAroundMe.Raise(Command::GETRANKLIST_AROUNDME, r.local, m_RankingList, r.my_rank,
                                            r.my_point);
            break;
        }
        case Command::GETRANKLIST_LOCAL: {
            RankingListResult r;
            if (!read(r)) return;
            // The local ranking has a list of its own but shares OnRankingList with the general
            // one, so subscribers must check the command to tell them apart.
            m_RankingListLocal = std::move(r.rank_list);
            OnRankingList.Raise(Command::GETRANKLIST_LOCAL, r.local, m_RankingListLocal, r.my_rank,
                                r.my_point);
            break;
        }
        case Command::GETRANKLIST_FRIEND: {
            RankingListResult r;
            if (!read(r)) return;
            m_RankingListFriend = std::move(r.rank_list);
            OnFriendRankingList.Raise(m_RankingListFriend);
            break;
        }
        case Command::GETRANKTIME: {
            RankingListResult r;
            if (!read(r)) return;
            m_LastRankTime = r.remaining_time;
            keepTime(r.server_time, r.process_time);
            OnRankingRemainingTime.Raise(Command::GETRANKTIME, r.remaining_time);
            break;
        }
        case Command::ADLIST_EXIT:
        case Command::ADLIST_NEWS:
        case Command::ADLIST_ADMOB: {
            AdResult r;
            if (!read(r)) return;
            // The reference binds to the list of the command that answered. ADLIST_ADMOB needs no
            // test, being the only one left of the three.
            auto& list = cmd == static_cast<int>(Command::ADLIST_EXIT)   ? m_ADExitWindowList
                         : cmd == static_cast<int>(Command::ADLIST_NEWS) ? m_ADNewsBannerList
                                                                         : m_ADmobList;
            // Ads are appended where other lists are replaced: two held and three received make
            // five. No event follows, so readers look at the list itself.
            list.insert(list.end(), r.ad_list.begin(), r.ad_list.end());
            break;
        }
        case Command::GETMAILLIST: {
            MailListResult r;
            if (!read(r)) return;
            m_MailList = std::move(r.mail_list);
            OnMailList.Raise(m_MailList);
            break;
        }
        case Command::GETMAILCOUNT: {
            MailCountResult r;
            if (!read(r)) return;
            OnMailCount.Raise(r.count);
            break;
        }
        case Command::CHECKMAIL: {
            MailCheckedResult r;
            if (!read(r)) return;
            OnMailChecked.Raise(r.mail_no, true, r.result_message);
            break;
        }
        case Command::SENDMAIL: {
            DefaultResult r;
            if (!read(r)) return;
            keepTime(r.server_time, r.process_time);
            // Subscribers get the number itself in both outcomes: zero or more from here, a
            // negative code from the refusal branch.
            OnSendMailResult.Raise(r.result, r.result_message);
            break;
        }
        case Command::TALKLIST: {
            TalkListResult r;
            if (!read(r)) return;
            m_TalkList = std::move(r.talk_list);
            OnTalkList.Raise(m_TalkList);
            break;
        }
        case Command::TALKPOST: {
            DefaultResult r;
            if (!read(r)) return;
            keepTime(r.server_time, r.process_time);
            OnTalkPostResult.Raise(true, r.result_message);
            break;
        }
        case Command::CSLIST: {
            CSTalkListResult r;
            if (!read(r)) return;
            m_CSTalkList = std::move(r.cstalk_list);
            OnCSTalkList.Raise(m_CSTalkList);
            break;
        }
        case Command::CSPOST: {
            DefaultResult r;
            if (!read(r)) return;
            keepTime(r.server_time, r.process_time);
            OnCSTalkPostResult.Raise(true, r.result_message);
            break;
        }
        case Command::CSREADALL: {
            DefaultResult r;
            if (!read(r)) return;
            keepTime(r.server_time, r.process_time);
            OnCSTalkReadAllResult.Raise(true, r.result_message);
            break;
        }
        case Command::CSUNREADCOUNT: {
            DefaultResult r;
            if (!read(r)) return;
            // The unread count comes from the common record's own count field, so this operation
            // needs no record type of its own.
            OnCSTalkUnreadCount.Raise(r.count);
            break;
        }
        default:
            // Operations whose replies are not read, and numbers of no operation.
            break;
    }
}
