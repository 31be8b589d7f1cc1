// A small description language for the records that cross the native boundary. One description
// gives both the TypeScript type (`Infer`) and a runtime check (`problemsOf`), so the declared
// page types cannot drift from what the commands write without a test noticing.

export interface Schema<T> {
  /** What the value must be, for messages ("integer", "list of text", …). */
  readonly expected: string
  /** Appends one line per fault found under `path`. */
  check(value: unknown, path: string, problems: string[]): void
  /** Marks a record key that may be absent (or undefined). */
  readonly optional?: true
  /** Carries the type only; never set. */
  readonly __type?: T
}

export type Infer<S> = S extends Schema<infer T> ? T : never

function leaf<T>(expected: string, test: (v: unknown) => boolean): Schema<T> {
  return {
    expected,
    check(value, path, problems) {
      if (!test(value)) problems.push(`${path}: expected ${expected}, got ${describe(value)}`)
    },
  }
}

function describe(value: unknown): string {
  if (value === null) return 'null'
  if (Array.isArray(value)) return 'a list'
  if (typeof value === 'string') return `the text ${JSON.stringify(value.length > 40 ? `${value.slice(0, 40)}…` : value)}`
  if (typeof value === 'number' || typeof value === 'boolean') return `${typeof value} ${String(value)}`
  return typeof value
}

export const text: Schema<string> = leaf('text', (v) => typeof v === 'string')
export const bool: Schema<boolean> = leaf('boolean', (v) => typeof v === 'boolean')
/** A whole number: counts, ranks, donor, cell and container numbers. */
export const int: Schema<number> = leaf('integer', (v) => typeof v === 'number' && Number.isInteger(v))
/** A finite number. */
export const finite: Schema<number> = leaf('finite number', (v) => typeof v === 'number' && Number.isFinite(v))
/** A floating-point result: the commands write a value that is not finite as null. */
export const real: Schema<number | null> = leaf('number or null', (v) => v === null || (typeof v === 'number' && Number.isFinite(v)))
export const nul: Schema<null> = leaf('null', (v) => v === null)

/** One of a few fixed texts. */
export function oneOf<L extends string>(...values: L[]): Schema<L> {
  return leaf(values.map((v) => JSON.stringify(v)).join(' or '), (v) => typeof v === 'string' && (values as string[]).includes(v))
}

export function anyOf<S extends Schema<unknown>[]>(...options: S): Schema<Infer<S[number]>> {
  const expected = options.map((o) => o.expected).join(' or ')
  return leaf(expected, (v) =>
    options.some((o) => {
      const p: string[] = []
      o.check(v, '', p)
      return p.length === 0
    }),
  )
}

export function list<T>(item: Schema<T>): Schema<T[]> {
  return {
    expected: `list of ${item.expected}`,
    check(value, path, problems) {
      if (!Array.isArray(value)) problems.push(`${path}: expected list, got ${describe(value)}`)
      else value.forEach((v, i) => item.check(v, `${path}[${i}]`, problems))
    },
  }
}

const isPlainObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v)

/** An object with any keys, every value of one kind. */
export function dictionary<T>(value: Schema<T>): Schema<Record<string, T>> {
  return {
    expected: `map of ${value.expected}`,
    check(v, path, problems) {
      if (!isPlainObject(v)) problems.push(`${path}: expected map, got ${describe(v)}`)
      else for (const [k, x] of Object.entries(v)) value.check(x, `${path}[${JSON.stringify(k)}]`, problems)
    },
  }
}

export function optional<T>(schema: Schema<T>): Schema<T | undefined> & { optional: true } {
  return {
    expected: `${schema.expected} or absent`,
    optional: true,
    check(value, path, problems) {
      if (value !== undefined) schema.check(value, path, problems)
    },
  }
}

type Shape = Record<string, Schema<unknown>>
type OptionalKeys<S extends Shape> = { [K in keyof S]: S[K] extends { optional: true } ? K : never }[keyof S]
type Flat<T> = { [K in keyof T]: T[K] }
export type RecordOf<S extends Shape> = Flat<
  { [K in Exclude<keyof S, OptionalKeys<S>>]: Infer<S[K]> } & { [K in OptionalKeys<S>]?: Infer<S[K]> }
>

/** An object with exactly these keys: a missing key and a key not listed are both faults. */
export function record<S extends Shape>(name: string, shape: S): Schema<RecordOf<S>> {
  return {
    expected: name,
    check(value, path, problems) {
      if (!isPlainObject(value)) {
        problems.push(`${path}: expected ${name}, got ${describe(value)}`)
        return
      }
      for (const [key, schema] of Object.entries(shape)) {
        if (!(key in value) && !schema.optional) problems.push(`${path}.${key}: missing (${schema.expected})`)
        else schema.check(value[key], `${path}.${key}`, problems)
      }
      for (const key of Object.keys(value)) if (!(key in shape)) problems.push(`${path}.${key}: not declared in ${name}`)
    },
  }
}

/** Every fault of a value against a schema; empty when it conforms. */
export function problemsOf<T>(schema: Schema<T>, value: unknown, path = '$'): string[] {
  const problems: string[] = []
  schema.check(value, path, problems)
  return problems
}
