// Copy, cut, paste and drop in the writing view. A copy puts the selection's Markdown on the
// clipboard as its text and its HTML beside it, the HTML marked as the view's own. A paste
// or drop reads Markdown: the text of the view's own copies and of plain text, HTML from
// elsewhere converted (see html.ts); in code the text goes in as it is. Pictures are taken
// before this, by the pictures' own hooks.
import { DOMSerializer, Fragment, type ResolvedPos, Slice } from "prosemirror-model";
import { Plugin, TextSelection } from "prosemirror-state";
import { dropPoint } from "prosemirror-transform";
import type { EditorView } from "prosemirror-view";
import { pastedText } from "../changes";
import { schema } from "../rich/schema";
import { htmlToMarkdown } from "./html";
import { insertSlice, markdownSlice, sliceMarkdown } from "./markdown";

/** The mark of the view's own copies in their HTML: an element with this attribute first. */
const OWN = "data-kimbet-markdown";

// The schema's HTML, with the mark before the content of a copy.
class MarkedSerializer extends DOMSerializer {
  override serializeFragment(fragment: Fragment, options: { document?: Document } = {}, target?: HTMLElement | DocumentFragment) {
    const out = super.serializeFragment(fragment, options, target);
    // Only the copy itself: the nodes inside are written through this too, into their parents.
    if (!target) {
      const mark = (options.document ?? document).createElement("meta");
      mark.setAttribute(OWN, "");
      out.insertBefore(mark, out.firstChild);
    }
    return out;
  }
}

const ownCopy = new MarkedSerializer(DOMSerializer.nodesFromSchema(schema), DOMSerializer.marksFromSchema(schema));

/**
 * The Markdown a paste or drop carries: the text of the view's own copies and of plain text,
 * HTML from elsewhere converted; null when it carries no text. Line ends are LF.
 */
function carriedMarkdown(data: DataTransfer): string | null {
  const html = data.getData("text/html");
  const text = data.getData("text/plain");
  const own = html.includes(OWN);
  const converted = html && !own ? htmlToMarkdown(html) : "";
  if (converted) return converted;
  return text ? pastedText(text) : null;
}

// The slice of what `data` carries at `$at`, as the view's other paste hooks leave it.
function sliceAt(view: EditorView, data: DataTransfer, $at: ResolvedPos): Slice | null {
  let slice: Slice;
  if ($at.parent.type.spec.code) {
    const text = data.getData("text/plain");
    if (!text) return null;
    slice = new Slice(Fragment.from(schema.text(pastedText(text))), 0, 0);
  } else {
    const markdown = carriedMarkdown(data);
    if (markdown === null) return null;
    slice = markdownSlice(markdown, $at);
  }
  view.someProp("transformPasted", (transform) => {
    slice = transform(slice, view, false);
  });
  return slice;
}

/** The writing view's clipboard hooks. */
export function writingClipboard(): Plugin {
  return new Plugin({
    props: {
      clipboardSerializer: ownCopy,
      clipboardTextSerializer: (slice) => sliceMarkdown(slice),
      handlePaste(view, event) {
        const data = event.clipboardData;
        // Code takes what is pasted as its text, as the editor does by itself.
        if (!view.editable || !data || view.state.selection.$from.parent.type.spec.code) return false;
        const slice = sliceAt(view, data, view.state.selection.$from);
        if (!slice) return false;
        view.dispatch(insertSlice(view.state.tr, slice).scrollIntoView().setMeta("paste", true).setMeta("uiEvent", "paste"));
        return true;
      },
      handleDrop(view, event, _slice, moved) {
        // A drag within the view moves its own nodes, as the editor does by itself.
        const data = event.dataTransfer;
        const target = view.posAtCoords({ left: event.clientX, top: event.clientY });
        if (moved || !view.editable || !data || !target) return false;
        const slice = sliceAt(view, data, view.state.doc.resolve(target.pos));
        if (!slice) return false;
        event.preventDefault();
        const at = dropPoint(view.state.doc, target.pos, slice) ?? target.pos;
        const tr = view.state.tr.replaceRange(at, at, slice);
        const end = tr.mapping.map(at, 1);
        tr.setSelection(TextSelection.near(tr.doc.resolve(end), -1));
        view.dispatch(tr.scrollIntoView().setMeta("uiEvent", "drop"));
        view.focus();
        return true;
      },
    },
  });
}
