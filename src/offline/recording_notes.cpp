/*
 * Brings three streams of text into notes: the live transcript when it is saved, finals that
 * arrive after a session's stop, and text restored from spooled chunks. Restored text goes to the
 * recording's journal while its session is open and straight into the note later; settle_journal
 * empties the journal once the session is over. Public operations that touch this state hold
 * turn_, and the private helpers rely on their caller for it. Origins make retries harmless, since
 * a segment that arrives twice carries the same origin both times.
 */
#include "offline/recording_notes.h"

#include <algorithm>

#include "dorsk/base/crypto.h"
#include "dorsk/base/encoding.h"
#include "offline/log.h"
#include "offline/recording_link.h"
#include "offline/recovered_text.h"
#include "session/events.h"
#include "session/late_work.h"

namespace dorsk::offline {
namespace {

using library::LibraryStore;
using pipeline::RecoveredSegment;

Result<SpooledRecording> load_recording(const Path& dir) {
  auto manifest = pipeline::load_recording_manifest(dir);
  if (!manifest) return fail("cannot read recording manifest");
  return SpooledRecording{dir, std::move(*manifest)};
}

/// By all that the final says, so that two finals with the same times are still two.
std::string late_final_origin(const TranscriptSegment& segment) {
  // A final from 2 s to 3 s gets "late/", its source, "/2000-3000/" and the start of its text's
  // hash in hex. The same final always gives the same origin.
  return fmt::format("late/{}/{}-{}/{}", source_name(segment.source), to_millis(segment.start),
                     to_millis(segment.end), to_hex(sha256(segment.text).substr(0, 8)));
}

using LateEnd = session::LiveTranscript::LateEnd;

constexpr std::string_view kNoPlaceForLastWords =
    "the last words of a stopped session came after its transcript was replaced and before its "
    "note was saved, and are missing";

std::string last_words_missing(LateEnd how, std::string_view whose) {
  // LateEnd::Done does not reach this function; end_late_finals filters it out first.
  if (how == LateEnd::Quit) {
    return fmt::format(
        "the program ended before the last words of {} were transcribed, and they are missing",
        whose);
  }
  return fmt::format(
      "the last words of {} could not be transcribed within {} minutes of the stop and are missing",
      whose, session::LateWork::kLimit / 1min);
}

/// As the user knows the note.
std::string name_of(const library::NewNote& note) {
  // The reference keeps the temporary from value_or alive until the function returns. A missing
  // title and an empty one both fall back to the id.
  const std::string& title = note.meta.title.value_or("");
  return fmt::format("\"{}\"", title.empty() ? note.id : title);
}

/// False when the journal has it already.
IoResult<bool> journal_once(const Path& dir, const RecoveredSegment& entry) {
  // The look and the append are two steps, so the caller must hold turn_ or two deliveries could
  // both find the origin absent.
  const auto journal = TRY(pipeline::read_recovered_segments(dir));
  if (std::ranges::count(journal.segments, entry.origin, &RecoveredSegment::origin)) return false;
  TRY(append_recovered_segment(dir, entry));
  return true;
}

}  // namespace

template <class Outcome>
Outcome RecordingNotes::reported(Outcome saved) {
  // The flag is shared by journal writes, note merges and late finals. With the outcomes failure,
  // failure, success, failure, the first and the last are emitted, because the success clears the
  // flag.
  if (!saved && !failure_reported_) {
    session::emit_live_error(events_,
                             fmt::format("cannot save recovered speech: {}", saved.error()));
  }
  failure_reported_ = !saved;
  return saved;
}

RecordingNotes::RecordingNotes(notes::SyncShell& shell, session::LiveTranscript& transcript,
                               session::Recordings& recordings, EventBus events)
    : shell_(shell), transcript_(transcript), recordings_(recordings), events_(std::move(events)) {
  // Both callbacks capture this, so the destructor has to take them back before the object goes.
  transcript_.set_late_delivery(
      [this](auto session, const TranscriptSegment& segment) {
        deliver_late_final(session, segment);
      },
      [this](auto session, LateEnd how) { end_late_finals(session, how); });
}

RecordingNotes::~RecordingNotes() { transcript_.set_late_delivery({}); }

Result<> RecordingNotes::save_live_note(std::string id, library::MarkdownMetaInput meta,
                                        std::int64_t started_at_ms) {
  // Held from the snapshot until the note is registered below. A late final let in between would
  // join the transcript after it was copied and find no note to go to.
  const auto turn = turn_.lock_ignoring_poison();
  session::TranscriptSnapshot snapshot = TRY(transcript_.snapshot());
  const library::NewNote note{std::move(id), std::move(meta), started_at_ms,
                              std::move(snapshot.segments), std::move(snapshot.origins)};
  // A switch of account later on must not carry the session's late finals elsewhere.
  notes::LibraryOwner owner = shell_.note_owner(notes::NoteKind::Live);
  // A failed save returns here, so late finals keep going to the note saved before, if there is
  // one.
  TRY(shell_.save_note_for(owner, note));
  // A later save of the same session replaces the note but keeps told_of_loss.
  if (transcript_.may_deliver(snapshot.session)) {
    late_finals_[snapshot.session].note = SavedLiveNote{note.id, name_of(note), std::move(owner)};
  }
  forget_ended_sessions();
  // The note is safe; a recording that could not be linked is left to the offline shell.
  if (snapshot.recording_id) (void)link_recording(*snapshot.recording_id, note.id);
  return {};
}

void RecordingNotes::deliver_late_final(session::LiveTranscript::Generation session,
                                        const TranscriptSegment& segment) {
  const auto turn = turn_.lock_ignoring_poison();
  // False once the transcript belongs to another session; the final can then reach only a saved
  // note.
  const bool in_transcript = transcript_.append_late_segment(session, segment);
  if (in_transcript) session::emit_live_segment(events_, {segment});
  LateFinals& late = late_finals_[session];
  // Without a note nothing is lost as long as the transcript took the segment, because the next
  // save copies it from there.
  if (!late.note) {
    if (!in_transcript) tell_of_loss(late, kNoPlaceForLastWords);
    return;
  }
  const SavedLiveNote& saved = *late.note;
  // With the owner deleted there is no library to write to, and the user is not told of a loss.
  if (shell_.is_deleted_owner(saved.owner)) return;
  const auto merged = reported(shell_.with_owner_library(saved.owner, [&](LibraryStore& store) {
    return store.replace_transcript(saved.note_id, late_final_origin(segment), segment);
  }));
  // Neither a failed merge nor one that reports false is announced.
  if (merged.value_or(false)) shell_.announce_change();
}

void RecordingNotes::end_late_finals(session::LiveTranscript::Generation session, LateEnd how) {
  const auto turn = turn_.lock_ignoring_poison();
  if (how != LateEnd::Done) {
    // May create an entry for a session that never had a late final; forget_ended_sessions drops
    // it again once the transcript says that the session may not deliver.
    LateFinals& late = late_finals_[session];
    const std::string whose = late.note ? late.note->name : "the stopped session";
    tell_of_loss(late, last_words_missing(how, whose));
  }
  forget_ended_sessions();
}

void RecordingNotes::tell_of_loss(LateFinals& late, std::string_view notice) {
  // One notice for each session, whichever loss comes first.
  if (std::exchange(late.told_of_loss, true)) return;
  kLog.warn("dorsk: {}", notice);
  session::emit_live_error(events_, notice);
}

void RecordingNotes::forget_ended_sessions() {
  std::erase_if(late_finals_,
                [&](const auto& late) { return !transcript_.may_deliver(late.first); });
}

Result<> RecordingNotes::link_recording(const std::string& recording_id,
                                        const std::string& note_id) {
  const Path dir = recordings_.spool_root() / recording_id;
  const auto manifest = TRY(load_recording(dir)).manifest;
  // The folder is found by the id, so its manifest must carry that same id before a note is
  // attached.
  if (manifest.recording_id != recording_id) return fail("recording or owner changed");
  TRY(attach_note_to_recording(dir, manifest, note_id));
  // An open session may still add to its journal, so only the link is made now. The rest waits for
  // a later save or for settle_journal.
  if (recordings_.is_recording_open(recording_id)) return {};

  if (pipeline::recovered_journal_exists(dir)) {
    // The saved transcript already holds the journal's text. The mark has to be on disk before
    // settling, so that a later pass records the origins and does not merge the text again.
    TRY(pipeline::mark_journal_in_note(dir).map_error(io_error_text));
    (void)settle_journal(dir);
  } else {
    recordings_.mark_recording_noted(recording_id);
  }
  transfer_gaps(dir);
  return {};
}

Result<> RecordingNotes::deliver_restored_segment(const Path& dir, std::string_view chunk_name,
                                                  const TranscriptSegment& segment) {
  const auto turn = turn_.lock_ignoring_poison();
  const SpooledRecording recording = TRY(load_recording(dir));
  const std::string& id = recording.manifest.recording_id;
  // Recording id and chunk name make the origin, so a chunk delivered again is recognised.
  const RecoveredSegment entry = to_journal_entry(fmt::format("{}/{}", id, chunk_name), segment);

  bool announce = false;
  if (recordings_.is_recording_open(id)) {
    // False for an entry already in the journal, which keeps the front end from showing the text
    // twice.
    announce = TRY(reported(journal_once(dir, entry).map_error(io_error_text)));
  } else if (recordings_.is_recording_held(id)) {
    // Neither journal nor note takes the text while the note may still come; the error makes the
    // caller keep the chunk.
    return fail("the recording waits for its note");
  } else {
    TRY(merge_into_note(recording, {&entry, 1}));
  }
  // Reached only after the text is in the journal or the merge succeeded. Later saves copy the
  // transcript, so they need the segment and its origin too.
  transcript_.append_restored_segment(id, entry.origin, segment);
  if (announce) session::emit_live_segment(events_, {.segment = segment, .restored = true});
  return {};
}

bool RecordingNotes::merge_recovered_journal(const Path& dir) {
  const auto turn = turn_.lock_ignoring_poison();
  return settle_journal(dir).value_or(false);
}

/// After any failure the journal stays, for the next pass.
Result<bool> RecordingNotes::settle_journal(const Path& dir) {
  if (!pipeline::recovered_journal_exists(dir)) return false;
  const SpooledRecording recording = TRY(load_recording(dir));
  const pipeline::RecordingManifest& manifest = recording.manifest;
  if (recordings_.is_recording_open(manifest.recording_id)) return false;
  const auto journal = TRY(pipeline::read_recovered_segments(dir).map_error(io_error_text));

  // A marked journal's text came with the saved transcript, so only its origins are recorded in
  // the note.
  if (journal.in_note) {
    if (!manifest.note_id) return false;
    std::vector<std::string> origins;
    origins.reserve(journal.segments.size());
    for (const RecoveredSegment& entry : journal.segments) origins.push_back(entry.origin);
    TRY(shell_.with_account_library(manifest.account_key, [&](LibraryStore& store) {
      return store.record_merged_origins(*manifest.note_id, origins);
    }));
  } else if (recordings_.is_recording_held(manifest.recording_id)) {
    return false;
  } else if (!journal.segments.empty()) {
    TRY(merge_into_note(recording, journal.segments));
  }

  // Deleted only after the steps above succeeded; an empty journal is deleted as well.
  TRY(pipeline::remove_recovered_journal(dir).map_error(io_error_text));
  if (journal.in_note) recordings_.mark_recording_noted(manifest.recording_id);
  // Two unmarked entries give true; a marked or an empty journal gives false.
  return !journal.in_note && !journal.segments.empty();
}

Result<> RecordingNotes::merge_into_note(const SpooledRecording& recording,
                                         std::span<const RecoveredSegment> entries) {
  const auto& [dir, manifest] = recording;
  // The note is written before the manifest names it. If the link then fails, the next try finds
  // the same offline note by its id and replaces by origin.
  TRY(reported(shell_.with_account_library(manifest.account_key, [&](LibraryStore& store) {
    return merge_journal_segments(store, recording.manifest, entries);
  })));
  if (manifest.note_id) return {};
  return attach_note_to_recording(dir, manifest, note_id_of(manifest));
}

Result<> RecordingNotes::link_offline_note(const SpooledRecording& recording) {
  const auto turn = turn_.lock_ignoring_poison();
  // With no entries this only creates the offline note, if needed, and links it.
  return merge_into_note(recording, {});
}

void RecordingNotes::transfer_audio_gaps(const Path& dir) {
  const auto turn = turn_.lock_ignoring_poison();
  transfer_gaps(dir);
}

void RecordingNotes::transfer_gaps(const Path& dir) {
  // Runs with turn_ already held, as link_recording does; transfer_audio_gaps is the entry that
  // takes it.
  transfer_gaps_to_note(dir, [this](const pipeline::RecordingManifest& manifest) {
    return add_note_gaps(manifest, manifest.audio_gaps);
  });
}

Result<> RecordingNotes::add_note_gaps(const pipeline::RecordingManifest& manifest,
                                       std::size_t count) {
  // Counts as success, so the caller cannot tell from the result whether gaps were added.
  if (!manifest.note_id) return {};
  TRY(shell_.with_account_library(manifest.account_key, [&](LibraryStore& store) {
    return store.add_meeting_audio_gaps(*manifest.note_id, static_cast<std::int64_t>(count));
  }));
  return {};
}

}  // namespace dorsk::offline
