// The static-site post in the publish dialog: the generator, the site folder picked in the
// desktop's chooser, the slug, date and draft with the place the post goes, the question
// when its files are already in the site, and where the post went.
import { t } from "../i18n";
import { numeral } from "../i18n/plural";
import { chooseFolder } from "../shell/file-dialogs";
import { notifyError } from "../stores/notices";
import { PathList, Pick } from "./fields";
import { GENERATOR_NAMES, GENERATORS, postPath } from "./site";
import type { PublishSession } from "./store";

/** The post's fields, for the publish form's grid. */
export function SiteFields({ session }: { session: PublishSession }) {
  const site = session.site;
  const busy = site.writing.value;
  const folder = site.folder();
  const slug = site.slugFor(session.postTitle());
  const pick = async () => {
    const chosen = await chooseFolder(t("ui.publishSiteFolder"), folder || undefined);
    if (chosen !== null) site.setFolder(chosen);
  };
  return (
    <>
      <Pick
        id="kb-publish-generator"
        labelKey="ui.publishSiteGenerator"
        value={site.generator.value}
        values={GENERATORS}
        text={(generator) => GENERATOR_NAMES[generator]}
        disabled={busy}
        set={(generator) => site.choose({ generator })}
      />
      <span id="kb-publish-folder-label">{t("ui.publishSiteFolder")}</span>
      <div class="kb-publish-folder">
        <bdi class="kb-publish-folder-path">{folder || t("ui.publishSiteNoFolder")}</bdi>
        <button
          type="button"
          class="kb-publish-folder-pick"
          aria-describedby="kb-publish-folder-label"
          disabled={busy}
          onClick={() => void pick().catch(notifyError)}
        >
          {t("ui.publishSiteChoose")}
        </button>
      </div>
      <label for="kb-publish-slug">{t("ui.publishSlug")}</label>
      <input
        id="kb-publish-slug"
        type="text"
        dir="auto"
        value={site.slug.value ?? slug}
        disabled={busy}
        onInput={(event) => site.choose({ slug: event.currentTarget.value })}
      />
      <label for="kb-publish-date">{t("ui.publishDate")}</label>
      <input
        id="kb-publish-date"
        type="text"
        dir="ltr"
        value={site.date.value}
        disabled={busy}
        onInput={(event) => site.choose({ date: event.currentTarget.value })}
      />
      <label for="kb-publish-draft">{t("ui.publishSiteDraft")}</label>
      <input
        id="kb-publish-draft"
        type="checkbox"
        checked={site.draft.value}
        disabled={busy}
        onChange={(event) => site.choose({ draft: event.currentTarget.checked })}
      />
      <span>{t("ui.publishSitePost")}</span>
      <bdi class="kb-publish-post-path" dir="ltr">
        {postPath(site.generator.value, slug, site.date.value.trim(), site.draft.value)}
      </bdi>
    </>
  );
}

/** The question when the post's files are in the site, or what the last write did. */
export function SiteReport({ session }: { session: PublishSession }) {
  const site = session.site;
  const existing = site.existing.value;
  const written = site.written.value;
  if (existing) {
    return (
      <section class="kb-publish-exists" role="alert" aria-labelledby="kb-publish-exists-title">
        <h3 id="kb-publish-exists-title">{t("ui.publishSiteExists")}</h3>
        <PathList paths={existing} />
        <div class="kb-dialog-choices">
          <button type="button" class="kb-publish-replace" disabled={site.writing.value} onClick={() => void session.writePost(true).catch(notifyError)}>
            {t("ui.publishSiteReplace")}
          </button>
          <button type="button" class="kb-publish-keep" onClick={() => site.changed()}>
            {t("ui.cancel")}
          </button>
        </div>
      </section>
    );
  }
  if (!written) return null;
  return (
    <section class="kb-publish-written" role="status" aria-labelledby="kb-publish-written-title">
      <h3 id="kb-publish-written-title">{t("ui.publishSiteWritten")}</h3>
      <p>
        <bdi class="kb-publish-shown">{written.shown}</bdi>
      </p>
      <p class="kb-publish-images-copied">{t("ui.publishSiteImages", { count: numeral(written.images) })}</p>
      {written.missing.length === 0 ? null : (
        <>
          <h3>{t("ui.publishSiteMissing")}</h3>
          <PathList class="kb-publish-missing" paths={written.missing} />
        </>
      )}
    </section>
  );
}
